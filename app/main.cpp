// Quillmere: a map-like class diagram to pan, zoom into and play with.
#include "unit1.h"

#include <QApplication>
#include <cstdio>

static bool DisplayAvailable()
{
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return true;
    return !qEnvironmentVariableIsEmpty("DISPLAY")
           || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

int main(int argc, char *argv[])
{
    if (!DisplayAvailable()) {
        std::fputs("quillmere: no display found (DISPLAY is not set); to run without a screen: "
                   "xvfb-run -s '-screen 0 1280x800x24' quillmere\n",
                   stderr);
        return 1;
    }
    QApplication qtApp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("quillmere"));
    // Lets a Wayland compositor match the window to the installed desktop entry.
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.quillmere.Quillmere"));

    // Unit initialisation, in program order: the main form's unit, then the line package.
    Unit1::Initialize();
    TLinePKG::Initialize();

    TApplication app;
    Application = &app;
    Application->SetTitle(QStringLiteral("Quillmere"));
    Application->Initialize();
    Application->CreateForm(Form1);
    const int code = Application->Run();

    Unit1::Finalize();
    Application->DestroyForms();
    Application = nullptr;
    return code;
}
