// A screen edge under another client's window. The pointer moves inside that window onto the
// screen's last column: the program cannot hear it through its own window, only through the
// X Input extension's raw motion, and must pan within a frame; and resting, it must wake no
// more often than its pan timer's design allows. The pointer is moved with XTest, which moves
// it as a device does (a warp, as xdotool's, makes no raw motion). This process talks to the X
// server itself: it is the other client, owning the covering window and the pointer, and it
// reads the screen straight from the server to see the first step at once.
#include "processes.h"
#include "wakerules.h"
#include "x11driver.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRect>
#include <QtTest>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

using e2e::Stop;

namespace {
constexpr QSize kScreen(1280, 800);
// The other client's window: the screen's right 200 columns, full height.
const QRect kCover(1080, 0, 200, 800);
constexpr std::uint32_t kCoverColour = 0xFF00FF;
// Inside the covering window, away from the edge; and on the screen's last column.
const QPoint kInCover(1180, 400);
const QPoint kEdge(1279, 400);
// Workspace the program shows left of the cover, above the minimap and the status strip.
const QRect kWatched(0, 40, 1080, 500);
constexpr int kTrials = 5;
constexpr double kFirstStepMs = 50;
constexpr int kIdleS = 10;
// Resting, with every pointer move heard through raw motion, the pan timer has no period at
// all: it waits to be woken. A return to the safety poll (two ticks a second, each at least
// one wake-up) or any other timer of a tick a second or more exceeds this bound: half the
// poll's rate. The program measures about 0.1 a second here (a bare editor window, the
// bench's baseline, about 4.6: no yardstick for this).
constexpr double kIdleWakeupsPerS = 1000.0 / TPointerWakeRules::kSafetyPollMs / 2;

// Under the sanitizers the program is a debug build that runs several times slower: a pan step
// there says nothing about the time to the first one. The ordinary build checks it; this run
// still drives the raw-motion path for the sanitizers to watch.
constexpr bool kTimingMeaningful = !e2e::kSanitized;

// The main thread's voluntary context switches (each a wake-up after waiting), as the bench
// counts them.
long long VoluntarySwitches(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("voluntary_ctxt_switches:"))
            return line.mid(24).trimmed().toLongLong();
    }
    return -1;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// The test's own connection to the program's X server.
class XClient {
public:
    bool Open(const QString &display)
    {
        conn_ = xcb_connect(display.toLocal8Bit().constData(), nullptr);
        if (xcb_connection_has_error(conn_))
            return false;
        root_ = xcb_setup_roots_iterator(xcb_get_setup(conn_)).data->root;
        return true;
    }
    ~XClient()
    {
        if (conn_)
            xcb_disconnect(conn_);
    }
    bool HasXTest() const
    {
        const xcb_query_extension_reply_t *ext = xcb_get_extension_data(conn_, &xcb_test_id);
        return ext && ext->present;
    }
    // A round trip: everything sent before has been done by the server.
    void Sync() { free(xcb_get_input_focus_reply(conn_, xcb_get_input_focus(conn_), nullptr)); }
    // Moves the pointer as a device does: the server makes raw motion of it.
    void MoveTo(QPoint p)
    {
        xcb_test_fake_input(conn_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root_,
                            std::int16_t(p.x()), std::int16_t(p.y()), 0);
        Sync();
    }
    // A plain window on top of everything, as another program's window would be.
    void Cover(const QRect &r)
    {
        const xcb_window_t w = xcb_generate_id(conn_);
        const std::uint32_t values[] = {kCoverColour, 1};
        xcb_create_window(conn_, XCB_COPY_FROM_PARENT, w, root_, std::int16_t(r.x()),
                          std::int16_t(r.y()), std::uint16_t(r.width()), std::uint16_t(r.height()),
                          0, XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
                          XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
        xcb_map_window(conn_, w);
        const std::uint32_t above = XCB_STACK_MODE_ABOVE;
        xcb_configure_window(conn_, w, XCB_CONFIG_WINDOW_STACK_MODE, &above);
        Sync();
    }
    QByteArray Pixels(const QRect &r)
    {
        auto *reply = xcb_get_image_reply(conn_,
                                          xcb_get_image(conn_, XCB_IMAGE_FORMAT_Z_PIXMAP, root_,
                                                        std::int16_t(r.x()), std::int16_t(r.y()),
                                                        std::uint16_t(r.width()),
                                                        std::uint16_t(r.height()), ~0u),
                                          nullptr);
        if (!reply)
            return {};
        QByteArray bytes(reinterpret_cast<const char *>(xcb_get_image_data(reply)),
                         xcb_get_image_data_length(reply));
        free(reply);
        return bytes;
    }
    std::uint32_t PixelAt(QPoint p)
    {
        const QByteArray b = Pixels(QRect(p, QSize(1, 1)));
        return b.size() >= 3 ? std::uint32_t(uchar(b[0])) | std::uint32_t(uchar(b[1])) << 8
                                   | std::uint32_t(uchar(b[2])) << 16
                             : 0;
    }
    // Waits until the area has not changed for `quietMs`; the last picture of it.
    QByteArray Settled(const QRect &r, int quietMs, int timeoutMs)
    {
        QElapsedTimer t, quiet;
        t.start();
        quiet.start();
        QByteArray last = Pixels(r);
        while (t.elapsed() < timeoutMs) {
            QTest::qSleep(20);
            const QByteArray now = Pixels(r);
            if (now != last) {
                last = now;
                quiet.restart();
            } else if (quiet.elapsed() >= quietMs) {
                return last;
            }
        }
        return {};
    }

private:
    xcb_connection_t *conn_ = nullptr;
    xcb_window_t root_ = 0;
};
} // namespace

class TestE2ERawMotion : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void coveredEdge();

private:
    e2e::X11Driver x_;
    QProcess app_;
};

void TestE2ERawMotion::initTestCase()
{
    E2E_REQUIRE_TOOL(e2e::MissingTool({"Xvfb"}).isEmpty(),
                     QStringLiteral("Xvfb is not installed (scripts/deps.sh installs it)"));
}

void TestE2ERawMotion::cleanupTestCase()
{
    Stop(app_);
    x_.Stop();
}

void TestE2ERawMotion::coveredEdge()
{
    QVERIFY2(x_.Start(), "Xvfb did not start");
    XClient x;
    QVERIFY2(x.Open(x_.Display()), "cannot connect to Xvfb");
    QVERIFY2(x.HasXTest(), "the X server has no XTest");

    // At rest inside the cover, placed with XTest as a device would place it.
    x.MoveTo(kInCover);
    QVERIFY(x_.StartProgram(app_, {}, e2e::X11Driver::Pointer::AsPlaced,
                            e2e::X11Driver::Wait::Started));

    // The program's window, then the other client's window over its right columns.
    QTRY_VERIFY_WITH_TIMEOUT(x.PixelAt(kWatched.center()) != 0, 20000);
    x.Cover(kCover);
    QCOMPARE(x.PixelAt(kInCover), kCoverColour);
    QCOMPARE(x.PixelAt(kEdge), kCoverColour);

    // Idle: once the start message has gone (5 s), with the pointer resting in the cover.
    QTest::qWait(int(std::max<qint64>(0, 6000 - x_.SinceStart())));
    const long long s0 = VoluntarySwitches(app_.processId());
    QElapsedTimer idle;
    idle.start();
    QTest::qSleep(kIdleS * 1000);
    const long long s1 = VoluntarySwitches(app_.processId());
    QVERIFY(s0 >= 0 && s1 >= s0);
    const double wakeups = double(s1 - s0) * 1000.0 / double(idle.elapsed());

    // Each arrival: the pointer rests inside the cover until the view is still and the pan
    // timer has settled, then moves onto the last column.
    // One arrival first that does not count: the first steps paint what nothing painted yet.
    std::vector<double> firstStepMs;
    for (int i = 0; i <= kTrials; ++i) {
        x.MoveTo(kInCover);
        const QByteArray before = x.Settled(kWatched, 500, 10000);
        QVERIFY2(!before.isEmpty(), "the view never came to rest");
        x.MoveTo(kEdge);
        QElapsedTimer arrival;
        arrival.start();
        while (x.Pixels(kWatched) == before && arrival.elapsed() < 3000) {
        }
        const double ms = double(arrival.nsecsElapsed()) / 1e6;
        QVERIFY2(ms < 3000, "the covered edge never panned");
        if (i > 0)
            firstStepMs.push_back(ms);
    }
    x.MoveTo(kInCover);
    QString all;
    for (double ms : firstStepMs)
        all += QStringLiteral(" %1").arg(ms, 0, 'f', 1);
    qInfo("first step after the arrival, ms:%s", qPrintable(all));
    // The median: one arrival delayed by the shared machine is not the program's doing, while
    // a safety poll (a tick every 500 ms) would put most of them far beyond.
    if (kTimingMeaningful)
        QVERIFY2(Median(firstStepMs) < kFirstStepMs,
                 qPrintable(QStringLiteral("median %1 ms").arg(Median(firstStepMs))));

    qInfo("idle wake-ups a second: %.1f (bound %.1f)", wakeups, kIdleWakeupsPerS);
    QVERIFY2(wakeups < kIdleWakeupsPerS,
             qPrintable(QStringLiteral("%1 wake-ups a second at rest").arg(wakeups)));
}

QTEST_MAIN(TestE2ERawMotion)
#include "tst_e2e_rawmotion.moc"
