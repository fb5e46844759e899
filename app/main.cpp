// Quillmere: a map-like class diagram to pan, zoom into and play with.
#include "displaycheck.h"
#include "program.h"
#include "waylandshell.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    if (!DisplayNamed())
        return 1;
    WaylandShell::SkipDecorationProbe();
    WatchDisplayOpening();
    QApplication qtApp(argc, argv);
    DisplayOpened();
    Program program;
    return program.Run();
}
