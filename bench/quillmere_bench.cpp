// Quillmere's benchmark: builds the main window with the program's own start-up sequence
// (app/program.h) and measures it from inside the process. Modes (one per run, figures printed as
// key=value lines):
//   startup            prints the monotonic time of the first painted frame, then quits
//   steps [--steps N] [--hide-minimap]
//                      N pan steps driven by hand with the pointer placed in-process, each
//                      processed to completion; under callgrind only the steps are counted
//   session [--idle-s S] [--pan-s S] [--no-pan-timer-s S] [--slow-pan-timer-s S]
//           [--edge-trials N] [--hide-minimap]
//                      on X11 with the real pointer: idle after the status message closed,
//                      optionally idle again with the pan timer stopped or slowed to 10 Hz,
//                      N times the time from the pointer's jump onto the right column to the
//                      first pan step, then the pointer held at the right edge
//   held [--pan-s S] [--hide-minimap] [--qt-scroll] [--native-workspace]
//                      on any platform (a native Wayland client too): the pointer placed
//                      in-process on the right column once the status message has closed, the
//                      pan timer left to tick on its own for S seconds; under callgrind only
//                      that interval is counted; --qt-scroll leaves every move to Qt's own
//                      scroll (on Wayland: the whole view repainted at each step);
//                      --native-workspace gives the workspace and the minimap native windows
// --hide-minimap hides the minimap once the window is up: it lies over the workspace, and
// Qt only scrolls a moved widget by copying pixels when nothing overlaps it.
#include "benchcommon.h"

#include "bufferscroll.h"
#include "mouse.h"
#include "program.h"
#include "unit1.h"
#include "waylandshell.h"

#include <QApplication>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

using namespace Bench;

namespace {

// Where the pan code sees the pointer at the viewport's left or right column.
QPoint EdgePoint(bool right)
{
    const QPoint origin = BaseView->ClientOrigin();
    const int x = right ? BaseView->ClientWidth() - 1 : 0;
    return origin + QPoint(x, BaseView->ClientHeight() / 2);
}

// Whether a step towards that side would still move the workspace (the pan code's own limits).
bool CanPan(bool right)
{
    const TGroupBox *ws = Form1->pnlWorkspace;
    return right ? RightEdge(ws) - EdgeStep > BaseView->Width() : ws->Left() + EdgeStep < 0;
}

bool ShowAndWaitForFrame(int timeoutMs)
{
    bool painted = false;
    FirstFrameProbe probe(Form1, [&] { painted = true; });
    Form1->ShowAsDesigned();
    const std::int64_t deadline = MonotonicNs() + std::int64_t(timeoutMs) * 1000000;
    while (!painted && MonotonicNs() < deadline)
        Wait(5);
    return painted;
}

double Median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

int Startup(int argc, char **argv)
{
    QApplication qtApp(argc, argv);
    Program program;
    FirstFrameProbe probe(Form1, [] {
        Report("frame_ns", static_cast<long long>(MonotonicNs()));
        // Under callgrind: the instructions from exec to the first frame.
        CALLGRIND_DUMP_STATS_AT("first-frame");
        Report("hwm_kb", static_cast<long long>(PeakRssKb()));
        Report("libs", static_cast<long long>(MappedLibraries()));
        // libEGL.so.1 itself is linked by Qt's GUI library; what a client-buffer integration
        // loads is the vendor's EGL driver, Mesa's gallium, and Qt's wayland-egl plugins.
        Report("egl_libs", static_cast<long long>(MappedLibraries(
                               {"libEGL_", "libgallium", "_dri.so", "wayland-egl"})));
        Application->Terminate();
    });
    return program.Run();
}

int Steps(int argc, char **argv)
{
    const int steps = std::max(1, IntArg(argc, argv, "--steps", 100));
    const bool hideMinimap = HasArg(argc, argv, "--hide-minimap");

    QApplication qtApp(argc, argv);
    std::optional<QPoint> pointer;
    Mouse::SetCursorProvider([&] { return pointer; });
    Program program;
    if (!ShowAndWaitForFrame(10000)) {
        std::fputs("quillmere-bench: the window was never painted\n", stderr);
        return 1;
    }
    // Only the steps below move anything: no timer ticks in between, no blinking message.
    Form1->tmrPan->SetEnabled(false);
    Form1->tmrMsg->SetEnabled(false);
    if (hideMinimap)
        Form1->pnlMiniMap->Hide();
    Wait(200);

    TGroupBox *ws = Form1->pnlWorkspace;
    PaintCounter counter(ws, Form1);
    bool right = true;
    // Turns back at either end so that every step moves the workspace.
    auto aim = [&] {
        if (!CanPan(right))
            right = !right;
        pointer = EdgePoint(right);
    };
    auto step = [&] {
        Form1->PanAtEdges();
        // The move only marks regions dirty; the repaint and the flush happen here.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    };

    // Warm-up: glyph and pixmap caches, both directions.
    for (int i = 0; i < 20; ++i) {
        aim();
        step();
    }
    counter.Reset();

    std::vector<double> wallUs, cpuUs;
    wallUs.reserve(steps);
    cpuUs.reserve(steps);
    long long moved = 0;
    CALLGRIND_START_INSTRUMENTATION;
    for (int i = 0; i < steps; ++i) {
        aim();
        const int before = ws->Left();
        const std::int64_t w0 = MonotonicNs(), c0 = ProcessCpuNs();
        step();
        const std::int64_t w1 = MonotonicNs(), c1 = ProcessCpuNs();
        wallUs.push_back(double(w1 - w0) / 1000.0);
        cpuUs.push_back(double(c1 - c0) / 1000.0);
        moved += ws->Left() != before;
    }
    CALLGRIND_STOP_INSTRUMENTATION;

    double wallSum = 0, cpuSum = 0;
    for (double v : wallUs)
        wallSum += v;
    for (double v : cpuUs)
        cpuSum += v;
    Report("platform", QGuiApplication::platformName());
    Report("steps", static_cast<long long>(steps));
    Report("moved_steps", moved);
    Report("workspace_paints", counter.paints);
    Report("frames", counter.frames);
    Report("painted_px_per_step", double(counter.paintedPixels) / steps);
    Report("viewport_px", static_cast<long long>(BaseView->Width()) * BaseView->Height());
    Report("wall_us_median", Median(wallUs));
    Report("wall_us_mean", wallSum / steps);
    Report("cpu_us_median", Median(cpuUs));
    Report("cpu_us_mean", cpuSum / steps);
    Mouse::SetCursorProvider({});
    return 0;
}

int Session(int argc, char **argv)
{
    const int idleS = std::max(1, IntArg(argc, argv, "--idle-s", 10));
    const int panS = std::max(1, IntArg(argc, argv, "--pan-s", 5));
    const int quietS = IntArg(argc, argv, "--no-pan-timer-s", 0);
    const int slowS = IntArg(argc, argv, "--slow-pan-timer-s", 0);
    const bool hideMinimap = HasArg(argc, argv, "--hide-minimap");
    const int edgeTrials = IntArg(argc, argv, "--edge-trials", 0);

    QApplication qtApp(argc, argv);
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        std::fputs("quillmere-bench: session needs an X display (it moves the real pointer)\n",
                   stderr);
        return 2;
    }
    Program program;
    TGroupBox *ws = Form1->pnlWorkspace;
    const QPoint centre = QGuiApplication::primaryScreen()->geometry().center();
    WarpPointer(centre);
    if (!ShowAndWaitForFrame(10000)) {
        std::fputs("quillmere-bench: the window was never painted\n", stderr);
        return 1;
    }
    const std::int64_t frameAt = MonotonicNs();
    if (hideMinimap)
        Form1->pnlMiniMap->Hide();

    // Counts the pan timer's ticks around the program's own handler, and turns the pointer
    // round at either end of the workspace while panning is measured.
    long long ticks = 0, moving = 0, pixels = 0;
    bool panning = false, right = true;
    std::int64_t firstMoveNs = 0;
    const TNotifyEvent handler = Form1->tmrPan->OnTimer;
    Form1->tmrPan->OnTimer = [&, handler](TObject *sender) {
        ++ticks;
        const int l = ws->Left(), t = ws->Top();
        handler(sender);
        const int d = std::abs(ws->Left() - l) + std::abs(ws->Top() - t);
        if (d) {
            ++moving;
            pixels += d;
            if (!firstMoveNs)
                firstMoveNs = MonotonicNs();
        }
        if (panning && !CanPan(right)) {
            right = !right;
            WarpPointer(EdgePoint(right));
        }
    };
    PaintCounter counter(ws, Form1);
    CpuMeter cpu;
    long long ticks0 = 0, moving0 = 0, pixels0 = 0;

    auto begin = [&] {
        counter.Reset();
        ticks0 = ticks, moving0 = moving, pixels0 = pixels;
        cpu.Begin();
        CALLGRIND_START_INSTRUMENTATION;
    };
    auto end = [&](const char *prefix) {
        // Under callgrind each interval goes to a file of its own, named by the prefix.
        CALLGRIND_STOP_INSTRUMENTATION;
        CALLGRIND_DUMP_STATS_AT(prefix);
        const double s = cpu.End(prefix);
        const QByteArray p(prefix);
        const auto movingTicks = double(moving - moving0);
        const auto paints = double(counter.paints);
        Report(p + "ticks_per_s", double(ticks - ticks0) / s);
        Report(p + "moving_ticks_per_s", movingTicks / s);
        Report(p + "px_per_s", double(pixels - pixels0) / s);
        Report(p + "workspace_paints_per_s", paints / s);
        Report(p + "frames_per_s", double(counter.frames) / s);
        Report(p + "paints_per_moving_tick", movingTicks > 0 ? paints / movingTicks : 0.0);
        Report(p + "painted_px_per_paint",
               paints > 0 ? double(counter.paintedPixels) / paints : 0.0);
    };

    // Idle: the status message closes about 5.1 s after start; wait it out.
    Wait(int(std::max<std::int64_t>(0, 5500 - (MonotonicNs() - frameAt) / 1000000)));
    Report("message_closed", static_cast<long long>(Form1->lblMsg->Caption().isEmpty()));
    begin();
    Wait(idleS * 1000);
    end("idle_");

    // The same with the pan timer stopped: what the idle figure owes to that timer.
    if (quietS > 0) {
        Form1->tmrPan->SetEnabled(false);
        begin();
        Wait(quietS * 1000);
        end("idle_no_pan_timer_");
        Form1->tmrPan->SetEnabled(true);
    }
    // And with the pan timer polling at 10 Hz instead of every frame.
    if (slowS > 0) {
        const int interval = Form1->tmrPan->Interval();
        Form1->tmrPan->SetInterval(100);
        begin();
        Wait(slowS * 1000);
        end("idle_slow_pan_timer_");
        Form1->tmrPan->SetInterval(interval);
    }

    // Edge response: the pointer rests mid-screen until the pan timer has gone quiet (asleep
    // where raw motion is heard, its safety poll otherwise), then jumps to the right column;
    // how long until the first step moves the view.
    if (edgeTrials > 0) {
        std::vector<double> responseMs;
        for (int i = 0; i < edgeTrials; ++i) {
            WarpPointer(centre);
            Wait(800);
            if (!CanPan(true))
                ws->SetLeft(-10);
            Wait(800);
            firstMoveNs = 0;
            const std::int64_t t0 = MonotonicNs();
            WarpPointer(EdgePoint(true));
            while (!firstMoveNs && MonotonicNs() - t0 < 2000000000)
                Wait(1);
            if (firstMoveNs)
                responseMs.push_back(double(firstMoveNs - t0) / 1e6);
        }
        WarpPointer(centre);
        Report("edge_response_trials", static_cast<long long>(responseMs.size()));
        if (!responseMs.empty()) {
            Report("edge_response_ms_median", Median(responseMs));
            Report("edge_response_ms_max", *std::max_element(responseMs.begin(), responseMs.end()));
        }
    }

    // Panning held at the right edge, turned round at each end of the workspace.
    panning = true;
    right = CanPan(true);
    WarpPointer(EdgePoint(right));
    begin();
    Wait(panS * 1000);
    end("pan_");
    panning = false;
    WarpPointer(centre);
    Report("hwm_kb", static_cast<long long>(PeakRssKb()));
    return 0;
}

int Held(int argc, char **argv)
{
    const int panS = std::max(1, IntArg(argc, argv, "--pan-s", 5));
    const bool hideMinimap = HasArg(argc, argv, "--hide-minimap");
    BufferScroll::SetEnabled(!HasArg(argc, argv, "--qt-scroll"));

    QApplication qtApp(argc, argv);
    // A compositor tells a client nothing of a pointer that is not over it, and the program
    // must not see the real one: the pointer is placed in-process, as the tests place it.
    std::optional<QPointF> pointer;
    Mouse::SetCursorProvider([&] { return pointer; });
    Program program;
    TGroupBox *ws = Form1->pnlWorkspace;
    // Generous: under callgrind the first frame at 4K takes long.
    if (!ShowAndWaitForFrame(120000)) {
        std::fputs("quillmere-bench: the window was never painted\n", stderr);
        return 1;
    }
    const std::int64_t frameAt = MonotonicNs();
    if (hideMinimap)
        Form1->pnlMiniMap->Hide();
    if (HasArg(argc, argv, "--native-workspace")) {
        // The workspace as a native child (on Wayland a subsurface), the minimap too so that it
        // stays in front: a window of its own that the compositor moves.
        Form1->pnlWorkspace->winId();
        Form1->pnlMiniMap->winId();
    }

    long long ticks = 0, moving = 0, pixels = 0;
    bool right = true;
    // On X11 the real pointer goes there too: its motion event wakes the pan timer, which
    // sleeps while nothing moves (a no-op elsewhere).
    const auto place = [&] {
        const QPoint p = EdgePoint(right);
        pointer = QPointF(p.x() + 0.5, p.y() + 0.5);
        WarpPointer(p);
    };
    const TNotifyEvent handler = Form1->tmrPan->OnTimer;
    Form1->tmrPan->OnTimer = [&, handler](TObject *sender) {
        ++ticks;
        const int l = ws->Left();
        handler(sender);
        const int d = std::abs(ws->Left() - l);
        moving += d != 0;
        pixels += d;
        if (pointer && !CanPan(right)) {
            right = !right;
            place();
        }
    };

    // The status message closes about 5.1 s after start; the held pan is measured without it.
    Wait(int(std::max<std::int64_t>(0, 5500 - (MonotonicNs() - frameAt) / 1000000)));
    right = CanPan(true);
    place();
    Wait(300);

    PaintCounter counter(ws, Form1);
    CpuMeter cpu;
    const long long ticks0 = ticks, moving0 = moving, pixels0 = pixels;
    cpu.Begin();
    CALLGRIND_START_INSTRUMENTATION;
    Wait(panS * 1000);
    CALLGRIND_STOP_INSTRUMENTATION;
    const double s = cpu.End("pan_");
    pointer.reset();
    const auto movingTicks = double(moving - moving0);
    const auto paints = double(counter.paints);
    Report("platform", QGuiApplication::platformName());
    Report("device_pixel_ratio", Form1->devicePixelRatioF());
    Report("viewport_px", static_cast<long long>(BaseView->Width()) * BaseView->Height());
    Report("pan_ticks", ticks - ticks0);
    Report("pan_moving_ticks", moving - moving0);
    Report("pan_ticks_per_s", double(ticks - ticks0) / s);
    Report("pan_px_per_s", double(pixels - pixels0) / s);
    Report("pan_frames_per_s", double(counter.frames) / s);
    Report("pan_paints_per_moving_tick", movingTicks > 0 ? paints / movingTicks : 0.0);
    Report("pan_painted_px_per_paint", paints > 0 ? double(counter.paintedPixels) / paints : 0.0);
    Report("hwm_kb", static_cast<long long>(PeakRssKb()));
    Mouse::SetCursorProvider({});
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    const char *mode = argc > 1 ? argv[1] : "";
    // As the program itself starts (app/main.cpp).
    WaylandShell::SkipDecorationProbe();
    if (std::strcmp(mode, "startup") == 0)
        return Startup(argc, argv);
    if (std::strcmp(mode, "steps") == 0)
        return Steps(argc, argv);
    if (std::strcmp(mode, "session") == 0)
        return Session(argc, argv);
    if (std::strcmp(mode, "held") == 0)
        return Held(argc, argv);
    std::fputs(
        "usage: quillmere-bench startup | steps [--steps N] [--hide-minimap] | "
        "session [--idle-s S] [--pan-s S] [--no-pan-timer-s S] [--slow-pan-timer-s S] "
        "[--edge-trials N] [--hide-minimap] | held [--pan-s S] [--hide-minimap] [--qt-scroll] "
        "[--native-workspace]\n",
        stderr);
    return 2;
}
