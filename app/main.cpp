// Quillmere: a map-like class diagram to pan, zoom into and play with.
#include "displaycheck.h"
#include "unit1.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    if (!DisplayNamed())
        return 1;
    WatchDisplayOpening();
    QApplication qtApp(argc, argv);
    DisplayOpened();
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
