/*
 * Reads clocks and /proc counters, watches Qt events and prints key=value lines, so that a bench
 * can measure its own process. CpuMeter ties much of this together: Begin stores a snapshot of
 * wall time, CPU time and context switches, and End reads the same sources again and reports the
 * differences as rates, so Begin has to run first. The two event filters only observe and let
 * every event pass on.
 */
#include "benchcommon.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QPaintEvent>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>

#ifdef QUILLMERE_HAVE_XCB
#include <xcb/xcb.h>
#endif

namespace Bench {

static std::int64_t ClockNs(clockid_t id)
{
    timespec ts{};
    clock_gettime(id, &ts);
    // Seconds are widened before the multiplication, so the product is computed in 64 bits: 2 s
    // and 5 ns give 2000000005.
    return std::int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

std::int64_t MonotonicNs() { return ClockNs(CLOCK_MONOTONIC); }
std::int64_t ProcessCpuNs() { return ClockNs(CLOCK_PROCESS_CPUTIME_ID); }

CpuTicks ReadCpuTicks(long pid)
{
    const std::string path = pid > 0 ? "/proc/" + std::to_string(pid) + "/stat" : "/proc/self/stat";
    std::ifstream in(path);
    std::string line;
    CpuTicks t;
    if (!std::getline(in, line))
        return t;
    // The command name may hold spaces and parentheses: the fields start after the last ')'.
    const auto close = line.rfind(')');
    if (close == std::string::npos)
        return t;
    // Skips the parenthesis and the space after it, so that "7 (a b) S 1" leaves "S 1" and the
    // first token read is the state.
    std::istringstream fields(line.substr(close + 2));
    std::string f;
    // Field 3 (state) is the first after the name; utime and stime are fields 14 and 15.
    for (int i = 3; i <= 15 && fields >> f; ++i) {
        if (i == 14)
            t.user = std::stol(f);
        else if (i == 15)
            t.sys = std::stol(f);
    }
    return t;
}

long TicksPerSecond() { return sysconf(_SC_CLK_TCK); }

long PeakRssKb()
{
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line)) {
        // rfind with position 0 tests only the start of the line. stol then skips the blanks and
        // stops at the unit, so "VmHWM:  5120 kB" gives 5120.
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    }
    return -1;
}

int MappedLibraries(std::initializer_list<const char *> parts)
{
    std::ifstream in("/proc/self/maps");
    if (!in)
        return -1;
    std::set<std::string> libraries;
    std::string line;
    while (std::getline(in, line)) {
        const size_t slash = line.rfind('/');
        // Mappings without a path have no slash and are passed over. Searching from the last slash
        // keeps a directory name containing ".so" from counting.
        if (slash == std::string::npos || line.find(".so", slash) == std::string::npos)
            continue;
        const std::string name = line.substr(slash + 1);
        const bool wanted =
            parts.size() == 0 || std::any_of(parts.begin(), parts.end(), [&](const char *part) {
                return name.find(part) != std::string::npos;
            });
        // One library is usually mapped in several segments, each with its own line; the set of
        // full paths counts it once.
        if (wanted)
            libraries.insert(line.substr(line.find('/')));
    }
    return int(libraries.size());
}

static long long SwitchesIn(const std::string &statusPath)
{
    std::ifstream in(statusPath);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
            return std::stoll(line.substr(24));
    }
    return -1;
}

long long VoluntarySwitches(bool allThreads)
{
    if (!allThreads)
        return SwitchesIn("/proc/self/status");
    long long total = -1;
    const QStringList tasks =
        QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &task : tasks) {
        const long long n = SwitchesIn("/proc/self/task/" + task.toStdString() + "/status");
        // A thread may end between the listing and the read, and is then left out. The first good
        // reading lifts total from -1 to 0 before adding, so -1 remains only if no thread could be
        // read.
        if (n >= 0)
            total = std::max(total, 0LL) + n;
    }
    return total;
}

void Wait(int ms)
{
    QEventLoop loop;
    // A coarse timer may be off by 5 percent, which is 275 ms on a wait of 5500 ms, hence the
    // precise type.
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

void Report(const QByteArray &key, const QString &value)
{
    std::printf("%s=%s\n", key.constData(), value.toUtf8().constData());
    std::fflush(stdout);
}

void Report(const QByteArray &key, double value) { Report(key, QString::number(value, 'f', 3)); }
void Report(const QByteArray &key, long long value) { Report(key, QString::number(value)); }

FirstFrameProbe::FirstFrameProbe(QWidget *window, std::function<void()> done)
    : window_(window), done_(std::move(done))
{
    // Paint events go to the individual child widgets, so the filter sits on the application,
    // where it sees them all, and not on the window alone.
    qApp->installEventFilter(this);
}

bool FirstFrameProbe::eventFilter(QObject *watched, QEvent *event)
{
    if (!seen_ && event->type() == QEvent::Paint && watched->isWidgetType()
        && static_cast<QWidget *>(watched)->window() == window_) {
        seen_ = true;
        qApp->removeEventFilter(this);
        // The probe is the timer's context object: if it is destroyed before the event loop gets
        // to the call, the call is dropped and done_ is not touched.
        QTimer::singleShot(0, this, [this] { done_(); });
    }
    return false;
}

void CpuMeter::Begin()
{
    // An unset variable reads as an empty string, which atol turns into 0, and that leaves out the
    // X server figure.
    xvfbPid_ = std::atol(qgetenv("QMBENCH_XVFB_PID").constData());
    xvfb0_ = xvfbPid_ > 0 ? ReadCpuTicks(xvfbPid_) : CpuTicks();
    // Wall time is taken before this process's CPU readings here and after them in End, so the
    // wall interval encloses the CPU interval.
    wall0_ = MonotonicNs();
    cpuNs0_ = ProcessCpuNs();
    self0_ = ReadCpuTicks();
    switches0_ = VoluntarySwitches();
    allSwitches0_ = VoluntarySwitches(true);
}

double CpuMeter::End(const char *prefix) const
{
    const CpuTicks self = ReadCpuTicks();
    const std::int64_t cpuNs = ProcessCpuNs();
    const long long switches = VoluntarySwitches();
    const long long allSwitches = VoluntarySwitches(true);
    const double s = double(MonotonicNs() - wall0_) / 1e9;
    // The share of one core that a single tick stands for: at 100 ticks a second over 10 s it is
    // 0.1, so 50 ticks are reported as 5 percent.
    const double pctPerTick = 100.0 / double(TicksPerSecond()) / s;
    const QByteArray p(prefix);
    Report(p + "seconds", s);
    Report(p + "cpu_pct", double(self.Total() - self0_.Total()) * pctPerTick);
    Report(p + "user_pct", double(self.user - self0_.user) * pctPerTick);
    Report(p + "sys_pct", double(self.sys - self0_.sys) * pctPerTick);
    Report(p + "cpu_ns_pct", 100.0 * double(cpuNs - cpuNs0_) / 1e9 / s);
    // If either reading failed, the line is left out, because a difference with -1 would look like
    // a real rate.
    if (switches0_ >= 0 && switches >= 0)
        Report(p + "wakeups_per_s", double(switches - switches0_) / s);
    if (allSwitches0_ >= 0 && allSwitches >= 0)
        Report(p + "all_threads_wakeups_per_s", double(allSwitches - allSwitches0_) / s);
    if (xvfbPid_ > 0 && xvfb0_.user >= 0) {
        const CpuTicks x = ReadCpuTicks(xvfbPid_);
        Report(p + "xvfb_cpu_pct", double(x.Total() - xvfb0_.Total()) * pctPerTick);
    }
    return s;
}

PaintCounter::PaintCounter(QWidget *widget, QWidget *window)
    : QObject(widget), widget_(widget), window_(window)
{
    widget_->installEventFilter(this);
    window_->installEventFilter(this);
}

bool PaintCounter::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == widget_ && event->type() == QEvent::Paint) {
        ++paints;
        // The rectangles of a region do not overlap, so their areas can be summed: 10 by 20 and 5
        // by 4 add 220.
        for (const QRect &r : static_cast<QPaintEvent *>(event)->region())
            paintedPixels += qint64(r.width()) * r.height();
    }
    if (watched == window_ && event->type() == QEvent::UpdateRequest)
        ++frames;
    return false;
}

QPoint LogicalToDevice(QPoint logical)
{
    const QScreen *screen = QGuiApplication::screenAt(logical);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return logical;
    // Device and logical coordinates share the screen's origin. The centre of the logical
    // pixel lies in the device pixel that the program maps back to that logical pixel.
    const QPoint origin = screen->geometry().topLeft();
    const double ratio = screen->devicePixelRatio();
    // Only the offset from the origin is scaled. With origin 100 and ratio 2, logical 110 becomes
    // 100 + floor(10.5 * 2) = 121.
    const auto axis = [ratio](int l, int o) { return o + int(std::floor((l - o + 0.5) * ratio)); };
    return {axis(logical.x(), origin.x()), axis(logical.y(), origin.y())};
}

bool WarpPointer(QPoint screen)
{
#ifdef QUILLMERE_HAVE_XCB
    // Without an application object or on a platform other than X11 there is no connection, and
    // the function returns false without moving anything.
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t *conn = x11 ? x11->connection() : nullptr;
    if (!conn)
        return false;
    const xcb_screen_t *root = xcb_setup_roots_iterator(xcb_get_setup(conn)).data;
    // The X server counts in device pixels.
    const QPoint device = LogicalToDevice(screen);
    // With no source window the move is unconditional, and with the root as destination the
    // coordinates count from its top left corner.
    xcb_warp_pointer(conn, XCB_NONE, root->root, 0, 0, 0, 0, int16_t(device.x()),
                     int16_t(device.y()));
    // A round trip: the warp is done once the reply arrives.
    free(xcb_get_input_focus_reply(conn, xcb_get_input_focus(conn), nullptr));
    return true;
#else
    (void)screen;
    return false;
#endif
}

int IntArg(int argc, char **argv, const char *name, int fallback)
{
    // Stops one short of the end so that argv[i + 1] exists: a name given as the last argument
    // yields the fallback. The first match wins.
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], name) == 0)
            return std::atoi(argv[i + 1]);
    }
    return fallback;
}

bool HasArg(int argc, char **argv, const char *name)
{
    // Runs to the last argument, unlike IntArg, since a bare flag needs no value after it.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], name) == 0)
            return true;
    }
    return false;
}

} // namespace Bench
