/*
 * Checks that a display is named, then holds Qt's messages in one list while QApplication connects
 * to it. WatchDisplayOpening empties the list and installs the handler; DisplayOpened has to
 * follow once the application object exists, to put Qt's own handler back and print what was held.
 * A fatal message in between is replaced by one line that DisplayFailureLine builds from the
 * environment, and the process ends with code 1.
 */
#include "displaycheck.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>

namespace {
struct HeldMessage {
    QtMsgType type;
    QByteArray text;
};
QList<HeldMessage> &Held()
{
    static QList<HeldMessage> held;
    return held;
}

void PrintMessage(const QByteArray &text) { std::fprintf(stderr, "%s\n", text.constData()); }

void HoldingHandler(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtFatalMsg) {
        // The one fatal error before the platform is up is that no platform plugin could
        // connect to its display server.
        const QByteArray line = DisplayFailureLine(qgetenv("QT_QPA_PLATFORM"), qgetenv("DISPLAY"),
                                                   qgetenv("WAYLAND_DISPLAY"));
        std::fprintf(stderr, "%s\n", line.constData());
        // Returning would let Qt go on to abort. _Exit also skips destructors and atexit handlers,
        // and the held messages are dropped.
        std::_Exit(1);
    }
    Held().append({type, message.toLocal8Bit()});
}
} // namespace

bool DisplayNamed()
{
#ifdef Q_OS_WIN
    // Windows has no display to name: a program always starts on the user's desktop.
    return true;
#else
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || !qEnvironmentVariableIsEmpty("DISPLAY")
        || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return true;
    std::fputs("quillmere: no display found (DISPLAY is not set); to run without a screen: "
               "xvfb-run -s '-screen 0 1280x800x24' quillmere\n",
               stderr);
    return false;
#endif
}

QByteArray DisplayFailureLine(const QByteArray &platform, const QByteArray &display,
                              const QByteArray &waylandDisplay)
{
    const QByteArray x11 = "display " + display;
    const QByteArray wayland =
        "Wayland display " + (waylandDisplay.isEmpty() ? QByteArray("wayland-0") : waylandDisplay);
    // With no platform chosen, DISPLAY=:0 and WAYLAND_DISPLAY=wayland-1 give "display :0 or
    // Wayland display wayland-1".
    QByteArray name;
    if (platform.startsWith("xcb"))
        name = display.isEmpty() ? QByteArray("an X display (DISPLAY is not set)") : x11;
    else if (!platform.startsWith("wayland") && !display.isEmpty())
        name = waylandDisplay.isEmpty() ? x11 : x11 + " or " + wayland;
    else
        name = wayland;
    return "quillmere: cannot open " + name + " (is an X server or Wayland compositor running?)";
}

void WatchDisplayOpening()
{
    Held().clear();
    qInstallMessageHandler(HoldingHandler);
}

void DisplayOpened()
{
    // Null restores Qt's default handler. This comes before the replay, so that no new message
    // joins the list while it is walked.
    qInstallMessageHandler(nullptr);
    for (const HeldMessage &m : Held())
        PrintMessage(m.text);
    Held().clear();
}
