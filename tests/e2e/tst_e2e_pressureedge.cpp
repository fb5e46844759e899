// The pressure edge on X11: two RandR monitors side by side on one X screen, the program full
// screen on the left one. Relative motion as a mouse sends it (XTest), 8 pixels an event at
// 125 events a second, towards the edge the window shares with the right monitor: a push that
// stops there is held on the window's last column and pans the view; a decisive push goes
// through to the other monitor; a warp (xdotool) passes as before. This process talks to the
// X server itself for the relative motion and the pointer's place.
#include "screenshots.h"
#include "x11driver.h"

#include <QImage>
#include <QProcess>
#include <QtTest>

#include <cstdlib>
#include <optional>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

using e2e::Differences;
using e2e::Run;
using e2e::Stop;
using Pointer = e2e::X11Driver::Pointer;
using Wait = e2e::X11Driver::Wait;

namespace {
const QRect kLeftViewport(0, 0, 1280, 786);
constexpr int kStep = 8;
constexpr int kEventMs = 8;
const QPoint kApproach(1200, 400); // 79 pixels from the window's last column

class XClient {
public:
    bool Open(const QString &display)
    {
        Close();
        conn_ = xcb_connect(display.toLocal8Bit().constData(), nullptr);
        if (xcb_connection_has_error(conn_))
            return false;
        root_ = xcb_setup_roots_iterator(xcb_get_setup(conn_)).data->root;
        const xcb_query_extension_reply_t *ext = xcb_get_extension_data(conn_, &xcb_test_id);
        return ext && ext->present;
    }
    ~XClient() { Close(); }
    void Close()
    {
        if (conn_)
            xcb_disconnect(conn_);
        conn_ = nullptr;
    }
    // Moves the pointer by (dx, dy) as a device does, one event each `kEventMs`.
    void Push(int events, int dx)
    {
        for (int i = 0; i < events; ++i) {
            xcb_test_fake_input(conn_, XCB_MOTION_NOTIFY, 1, XCB_CURRENT_TIME, XCB_NONE,
                                std::int16_t(dx), 0, 0);
            xcb_flush(conn_);
            QTest::qWait(kEventMs);
        }
    }
    QPoint Pointer()
    {
        auto *reply = xcb_query_pointer_reply(conn_, xcb_query_pointer(conn_, root_), nullptr);
        if (!reply)
            return {-1, -1};
        const QPoint p(reply->root_x, reply->root_y);
        free(reply);
        return p;
    }

private:
    xcb_connection_t *conn_ = nullptr;
    xcb_window_t root_ = 0;
};
} // namespace

class TestE2EPressureEdge : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void pushThatStopsIsHeldAndPans();
    void decisivePushCrosses();
    void newPushAfterLeaving();
    void warpCrosses();

private:
    bool MoveTo(QPoint p) { return x_.MoveTo(p); }
    // The steps the view moved left between two shots, if it moved in whole steps.
    std::optional<int> StepsBetween(const QImage &before, const QImage &after)
    {
        const std::optional<QPoint> shift = e2e::FindPan(before, after, QPoint(-1, 0));
        return shift ? std::optional<int>(-shift->x() / e2e::kEdgeStep) : std::nullopt;
    }

    e2e::X11Driver x_;
    QProcess app_;
    XClient client_;
};

void TestE2EPressureEdge::initTestCase()
{
    const QString missing = e2e::MissingTool({"Xvfb", "xdotool", "import", "xrandr"});
    E2E_REQUIRE_TOOL(
        missing.isEmpty(),
        QStringLiteral("%1 is not installed (scripts/deps.sh installs it)").arg(missing));
}

void TestE2EPressureEdge::init()
{
    QVERIFY(
        x_.Start({QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("2560x800x24")}));
    const auto xrandr = [this](const QStringList &args) {
        return Run(x_.Env(), QStringLiteral("xrandr"), args);
    };
    QVERIFY(xrandr({QStringLiteral("--setmonitor"), QStringLiteral("left"),
                    QStringLiteral("1280/339x800/212+0+0"), QStringLiteral("screen")}));
    QVERIFY(xrandr({QStringLiteral("--setmonitor"), QStringLiteral("right"),
                    QStringLiteral("1280/339x800/212+1280+0"), QStringLiteral("none")}));
    QVERIFY(MoveTo({640, 300}));
    QVERIFY(x_.StartProgram(app_, {}, Pointer::AsPlaced, Wait::Shown));
    QVERIFY(client_.Open(x_.Display()));
    // Painted, and the pan timer running: the start view stays still.
    QTRY_VERIFY_WITH_TIMEOUT(x_.Shot().pixel(640, 400) != qRgb(0, 0, 0), 20000);
    QTest::qWait(1000);
}

void TestE2EPressureEdge::cleanup()
{
    client_.Close();
    Stop(app_);
    x_.Stop();
}

void TestE2EPressureEdge::pushThatStopsIsHeldAndPans()
{
    QVERIFY(MoveTo(kApproach));
    QTest::qWait(200);
    const QImage before = x_.Shot();
    // 79 pixels to the last column, 81 beyond it: less than a decisive push.
    client_.Push(20, kStep);
    QCOMPARE(client_.Pointer(), QPoint(1279, 400));
    QTest::qWait(300);
    const QImage early = x_.Shot();
    const std::optional<int> steps = StepsBetween(before, early);
    QVERIFY2(steps && *steps > 0, "the held edge did not pan");
    QTest::qWait(1700);
    QCOMPARE(client_.Pointer(), QPoint(1279, 400));
    qInfo("pan steps within about 0.3 s of the push: %d (held on the window for 2 s)", *steps);
    QVERIFY(Differences(before, x_.Shot(), kLeftViewport) > 10000);
}

void TestE2EPressureEdge::decisivePushCrosses()
{
    QVERIFY(MoveTo(kApproach));
    QTest::qWait(200);
    // 79 pixels to the edge, then 241 beyond: past the 100-pixel threshold.
    client_.Push(40, kStep);
    const QPoint p = client_.Pointer();
    QVERIFY2(p.x() >= 1280, qPrintable(QStringLiteral("pointer at %1").arg(p.x())));
}

void TestE2EPressureEdge::newPushAfterLeaving()
{
    QVERIFY(MoveTo(kApproach));
    QTest::qWait(200);
    // To the edge and 61 beyond; back off; again to the edge and 61 beyond: each push counts
    // on its own, so neither crosses.
    client_.Push(18, kStep);
    QCOMPARE(client_.Pointer().x(), 1279);
    client_.Push(5, -kStep);
    QCOMPARE(client_.Pointer().x(), 1279 - 5 * kStep);
    client_.Push(13, kStep);
    QCOMPARE(client_.Pointer().x(), 1279);
}

void TestE2EPressureEdge::warpCrosses()
{
    QVERIFY(MoveTo(kApproach));
    QTest::qWait(200);
    QVERIFY(MoveTo({1500, 400}));
    QTest::qWait(200);
    QCOMPARE(client_.Pointer(), QPoint(1500, 400));
}

QTEST_MAIN(TestE2EPressureEdge)
#include "tst_e2e_pressureedge.moc"
