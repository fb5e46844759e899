// The yardstick for Quillmere's start-up, idle and memory figures: the least a Qt Widgets
// program with one QScintilla editor costs, shown full screen. Modes as quillmere-bench:
//   startup                prints the monotonic time of the first painted frame, then quits
//   session [--idle-s S]   on X11: idle with the pointer mid-screen from 5.5 s after start
#include "benchcommon.h"

#include <QApplication>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>
#include <Qsci/qsciscintilla.h>
#include <algorithm>
#include <cstdio>
#include <cstring>

using namespace Bench;

namespace {

class Window : public QWidget {
public:
    Window()
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *editor = new QsciScintilla(this);
        editor->setText(QStringLiteral("procedure Reset;\nbegin\n  FOptions := [];\nend;\n"));
        layout->addWidget(editor);
        setWindowTitle(QStringLiteral("baseline"));
    }
};

int Startup(Window &w)
{
    FirstFrameProbe probe(&w, [] {
        Report("frame_ns", static_cast<long long>(MonotonicNs()));
        CALLGRIND_DUMP_STATS_AT("first-frame");
        Report("hwm_kb", static_cast<long long>(PeakRssKb()));
        QCoreApplication::exit(0);
    });
    w.showFullScreen();
    return QApplication::exec();
}

int Session(Window &w, int idleS)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        std::fputs("bench-baseline: session needs an X display\n", stderr);
        return 2;
    }
    WarpPointer(QGuiApplication::primaryScreen()->geometry().center());
    bool painted = false;
    FirstFrameProbe probe(&w, [&] { painted = true; });
    w.showFullScreen();
    const std::int64_t shownAt = MonotonicNs();
    while (!painted && MonotonicNs() - shownAt < 10'000'000'000)
        Wait(5);
    // The same quiet start as Quillmere's session, so both are idle at the same age.
    Wait(5500);
    CpuMeter cpu;
    cpu.Begin();
    Wait(idleS * 1000);
    cpu.End("idle_");
    Report("hwm_kb", static_cast<long long>(PeakRssKb()));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    const char *mode = argc > 1 ? argv[1] : "";
    const bool startup = std::strcmp(mode, "startup") == 0;
    if (!startup && std::strcmp(mode, "session") != 0) {
        std::fputs("usage: bench-baseline startup | session [--idle-s S]\n", stderr);
        return 2;
    }
    QApplication app(argc, argv);
    Window w;
    return startup ? Startup(w) : Session(w, std::max(1, IntArg(argc, argv, "--idle-s", 10)));
}
