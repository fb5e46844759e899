// Quillmere: a map-like class diagram to pan, zoom into and play with.
#include "program.h"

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
    Program program;
    return program.Run();
}
