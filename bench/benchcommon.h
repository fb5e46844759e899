#pragma once
// Measuring helpers shared by the Quillmere bench and the baseline window: clocks, the
// process's own CPU and memory figures from /proc, a first-frame probe, paint counting and
// moving the real X pointer.

#include <QByteArray>
#include <QObject>
#include <QPoint>
#include <QString>
#include <cstdint>
#include <functional>
#include <initializer_list>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
// Without valgrind's header the benches still build; only the callgrind counts are lost.
#define CALLGRIND_START_INSTRUMENTATION
#define CALLGRIND_STOP_INSTRUMENTATION
#define CALLGRIND_DUMP_STATS_AT(name)
#endif

class QWidget;

namespace Bench {

// CLOCK_MONOTONIC is one clock for every process, so a child's stamp can be compared with
// the time its parent started it.
std::int64_t MonotonicNs();
std::int64_t ProcessCpuNs();

// utime and stime of a process (0: this one) from /proc/PID/stat, in clock ticks; -1 in
// both when unreadable.
struct CpuTicks {
    long user = -1, sys = -1;
    long Total() const { return user + sys; }
};
CpuTicks ReadCpuTicks(long pid = 0);
long TicksPerSecond();

// VmHWM (peak resident set) of this process, in KiB.
long PeakRssKb();

// The shared libraries this process has mapped (/proc/self/maps); with `parts`, only those whose
// file name contains one of them. -1 when unreadable.
int MappedLibraries(std::initializer_list<const char *> parts = {});

// Voluntary context switches so far, each a wake-up after waiting for something (a timer, the
// X server): of the main thread (/proc/PID/status), or of all threads. -1 when unreadable.
long long VoluntarySwitches(bool allThreads = false);

// Runs the event loop for ms milliseconds.
void Wait(int ms);

// Prints one "key=value" line on stdout and flushes it at once: the driver reads these
// while the process still runs.
void Report(const QByteArray &key, const QString &value);
void Report(const QByteArray &key, double value);
void Report(const QByteArray &key, long long value);

// Calls done once the first frame of the window has been painted and handed to the
// platform: the first paint event of any widget in it comes before the rest of the window
// paints and the frame is flushed, so the call is queued behind them.
class FirstFrameProbe : public QObject {
public:
    FirstFrameProbe(QWidget *window, std::function<void()> done);
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *window_;
    std::function<void()> done_;
    bool seen_ = false;
};

// CPU use of this process (and of the X server, when QMBENCH_XVFB_PID names it) over an
// interval, in percent of one core: prefix + cpu_pct (utime + stime from /proc, as top
// shows it), user_pct, sys_pct, cpu_ns_pct (the kernel's exact figure) and xvfb_cpu_pct;
// and prefix + wakeups_per_s, the main thread's voluntary context switches a second
// (all_threads_wakeups_per_s: every thread's, Qt's X event reader included).
class CpuMeter {
public:
    void Begin();
    // Reports the figures and returns the seconds since Begin.
    double End(const char *prefix) const;

private:
    CpuTicks self0_, xvfb0_;
    long xvfbPid_ = 0;
    std::int64_t wall0_ = 0, cpuNs0_ = 0;
    long long switches0_ = 0, allSwitches0_ = 0;
};

// Counts the paint events a widget gets and the pixels they cover, and the frames
// (update requests) of the window it lies in.
class PaintCounter : public QObject {
public:
    PaintCounter(QWidget *widget, QWidget *window);
    bool eventFilter(QObject *watched, QEvent *event) override;
    void Reset() { paints = 0, paintedPixels = 0, frames = 0; }
    long long paints = 0;
    long long paintedPixels = 0;
    long long frames = 0;

private:
    QWidget *widget_;
    QWidget *window_;
};

// The device pixel (what the X server counts in) at the centre of a logical screen point, on
// the screen that holds it.
QPoint LogicalToDevice(QPoint logical);

// Moves the real X pointer to a logical screen point, warping it to that point's device pixel,
// and waits until the server has done it. False when the platform is not X11.
bool WarpPointer(QPoint screen);

// The integer after "--name" in argv, or fallback.
int IntArg(int argc, char **argv, const char *name, int fallback);
bool HasArg(int argc, char **argv, const char *name);

} // namespace Bench
