// The pressure edge of the Windows build, under Wine: an Xvfb of this test's own with two
// RandR monitors side by side, which Wine's display driver shows as two monitors when it
// reads them through Xinerama (the server answers Xinerama queries with the RandR monitors;
// Wine's RandR path sees only the one output). The program, full screen on the left monitor,
// holds the cursor on its last column with ClipCursor: relative motion as a mouse sends it
// (XTest, 8 pixels an event) pans the view there; a decisive push crosses to the right
// monitor; back on the window the edge holds again; after Esc nothing holds the pointer.
// The program comes from QUILLMERE_WINDOWS_PROGRAM (a folder with its DLLs beside it, as
// scripts/windows.sh stages it), the prefix from WINEPREFIX.
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

#include <memory>
#include <optional>

#include "processes.h"
#include "screenshots.h"

namespace {
using namespace e2e;

const QString kX11DriverKey = QStringLiteral("HKCU\\Software\\Wine\\X11 Driver");
constexpr int kStep = 8;
const QPoint kApproach(1200, 400); // 79 pixels from the window's last column
const QPoint kLastColumn(1279, 400);
} // namespace

class TestWinePressureEdge : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    // In order, on one run of the program: each starts where the one before left the pointer.
    void heldEdgePans();
    void decisivePushCrosses();
    void backOnTheWindowHoldsAgain();
    void inactiveWindowHoldsNothing();
    void escLeavesNoClip();

private:
    bool Run(const QString &program, const QStringList &args, QByteArray *out = nullptr,
             int timeoutMs = 10000)
    {
        return e2e::Run(env_, program, args, out, timeoutMs);
    }
    bool Wine(const QStringList &args)
    {
        return Run(QStringLiteral("wine"), args, nullptr, 120000);
    }
    bool MoveTo(QPoint p)
    {
        return Run(QStringLiteral("xdotool"),
                   {QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y())});
    }
    // events relative motions of dx as a device sends them (XTest), 8 ms apart, in one
    // xdotool run.
    bool Push(int events, int dx)
    {
        QStringList args;
        for (int i = 0; i < events; ++i)
            args << QStringLiteral("mousemove_relative") << QStringLiteral("--")
                 << QString::number(dx) << QStringLiteral("0") << QStringLiteral("sleep")
                 << QStringLiteral("0.008");
        const bool ok = Run(QStringLiteral("xdotool"), args);
        // Wine moves its cursor as it reads the events: let it catch up.
        QTest::qWait(200);
        return ok;
    }
    QPoint Pointer();
    QImage Shot() { return XRootShot(env_); }
    std::optional<int> StepsBetween(const QImage &before, const QImage &after)
    {
        const std::optional<QPoint> shift = FindPan(before, after, QPoint(-1, 0));
        return shift ? std::optional<int>(-shift->x() / kEdgeStep) : std::nullopt;
    }

    QProcess xvfb_;
    QProcessEnvironment env_;
    std::unique_ptr<QProcess> app_;
};

QPoint TestWinePressureEdge::Pointer()
{
    QByteArray out;
    if (!Run(QStringLiteral("xdotool"), {QStringLiteral("getmouselocation")}, &out))
        return {-1, -1};
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("x:(-?\\d+) y:(-?\\d+)")).match(QString::fromUtf8(out));
    return m.hasMatch() ? QPoint(m.captured(1).toInt(), m.captured(2).toInt()) : QPoint(-1, -1);
}

void TestWinePressureEdge::initTestCase()
{
    const QString missing =
        MissingTool({"Xvfb", "xdotool", "xrandr", "import", "wine", "wineserver"});
    E2E_REQUIRE_TOOL(missing.isEmpty(), QStringLiteral("%1 is not installed").arg(missing));
    const QString program = qEnvironmentVariable("QUILLMERE_WINDOWS_PROGRAM");
    const QString prefix = qEnvironmentVariable("WINEPREFIX");
    if (program.isEmpty() || prefix.isEmpty())
        QSKIP("QUILLMERE_WINDOWS_PROGRAM names the staged quillmere.exe and WINEPREFIX a Wine "
              "prefix (scripts/windows-test.sh sets them)");
    QVERIFY2(QFileInfo::exists(program), qPrintable(program));
    QVERIFY2(QFileInfo::exists(prefix + QStringLiteral("/system.reg")),
             "WINEPREFIX is not a Wine prefix (wineboot makes one)");

    // Without -noreset the server drops its RandR monitors when its last client leaves.
    const QString display = StartServer(xvfb_, QStringLiteral("Xvfb"),
                                        {QStringLiteral("-screen"), QStringLiteral("0"),
                                         QStringLiteral("2560x800x24"), QStringLiteral("-nolisten"),
                                         QStringLiteral("tcp"), QStringLiteral("-noreset")},
                                        QProcessEnvironment::systemEnvironment());
    QVERIFY2(!display.isEmpty(), "Xvfb did not start or did not report its display");
    env_ = QProcessEnvironment::systemEnvironment();
    env_.insert(QStringLiteral("DISPLAY"), display);
    env_.insert(QStringLiteral("WINEDEBUG"), QStringLiteral("-all"));
    env_.remove(QStringLiteral("WINEPATH"));
    QVERIFY(Run(QStringLiteral("xrandr"),
                {QStringLiteral("--setmonitor"), QStringLiteral("left"),
                 QStringLiteral("1280/339x800/212+0+0"), QStringLiteral("screen")}));
    QVERIFY(Run(QStringLiteral("xrandr"),
                {QStringLiteral("--setmonitor"), QStringLiteral("right"),
                 QStringLiteral("1280/339x800/212+1280+0"), QStringLiteral("none")}));

    // Wine's display driver is read when Wine starts: a wineserver still running on another
    // display ends first.
    Run(QStringLiteral("wineserver"), {QStringLiteral("-k")}, nullptr, 60000);
    QVERIFY(Run(QStringLiteral("wineserver"), {QStringLiteral("-w")}, nullptr, 60000));
    QVERIFY(Wine({QStringLiteral("reg"), QStringLiteral("add"), kX11DriverKey, QStringLiteral("/v"),
                  QStringLiteral("UseXRandR"), QStringLiteral("/t"), QStringLiteral("REG_SZ"),
                  QStringLiteral("/d"), QStringLiteral("N"), QStringLiteral("/f")}));
    QVERIFY(Run(QStringLiteral("wineserver"), {QStringLiteral("-w")}, nullptr, 60000));

    QVERIFY(MoveTo({640, 300}));
    app_ = std::make_unique<QProcess>();
    DieWithParent(*app_);
    app_->setProcessEnvironment(env_);
    app_->setProcessChannelMode(QProcess::ForwardedChannels);
    app_->start(QStringLiteral("wine"), {program});
    QVERIFY(app_->waitForStarted(10000));
    QVERIFY2(WaitUntilPainted([this] { return Shot(); }, 120000), "the program did not paint");
    WaitUntilStill([this] { return Shot(); }, 5000, 100);
}

void TestWinePressureEdge::cleanupTestCase()
{
    if (app_)
        Stop(*app_);
    // The prefix may serve other tests: Wine's own way of reading the monitors comes back.
    if (!env_.isEmpty()) {
        Wine({QStringLiteral("reg"), QStringLiteral("delete"), kX11DriverKey, QStringLiteral("/v"),
              QStringLiteral("UseXRandR"), QStringLiteral("/f")});
        Run(QStringLiteral("wineserver"), {QStringLiteral("-k")});
    }
    Stop(xvfb_);
}

void TestWinePressureEdge::heldEdgePans()
{
    QVERIFY(app_);
    QVERIFY(MoveTo(kApproach));
    WaitUntilStill([this] { return Shot(); }, 5000, 100);
    const QImage before = Shot();
    QElapsedTimer t;
    t.start();
    // 79 pixels to the last column, 81 beyond it: less than a decisive push.
    QVERIFY(Push(20, kStep));
    const QPoint held = Pointer();
    // Shots through the 2 s from the push's start, each near enough to the one before for
    // its pan to be found in whole steps: their sum is how far the view panned.
    const QImage early = Shot();
    const qint64 earlyMs = t.elapsed();
    const std::optional<int> earlySteps = StepsBetween(before, early);
    int steps = earlySteps.value_or(0);
    bool counted = earlySteps.has_value() || Differences(before, early, kViewport) == 0;
    QImage previous = early;
    while (t.elapsed() < 2000) {
        const QImage shot = Shot();
        if (Differences(previous, shot, kViewport) > 0) {
            const std::optional<int> more = StepsBetween(previous, shot);
            steps += more.value_or(0);
            counted = counted && more.has_value();
        }
        previous = shot;
    }
    const QPoint still = Pointer();
    qInfo("pointer after the push at (%d, %d), after 2 s at (%d, %d); pan steps: %s within "
          "%lld ms, %d%s within 2 s",
          held.x(), held.y(), still.x(), still.y(),
          earlySteps                                   ? qPrintable(QString::number(*earlySteps))
          : Differences(before, early, kViewport) == 0 ? "0"
                                                       : "none in whole steps",
          earlyMs, steps, counted ? "" : " or more (a shot between did not show whole steps)");
    QCOMPARE(held, kLastColumn);
    QCOMPARE(still, kLastColumn);
    QVERIFY2(earlySteps && *earlySteps > 0, "the held edge did not pan");
    QVERIFY(Differences(before, previous, kViewport) > 10000);
}

void TestWinePressureEdge::decisivePushCrosses()
{
    QVERIFY(app_);
    // Off the edge first: a new push.
    QVERIFY(MoveTo(kApproach));
    QTest::qWait(200);
    // 79 pixels to the edge, then 241 beyond: past the 100-pixel threshold.
    QVERIFY(Push(40, kStep));
    const QPoint p = Pointer();
    QVERIFY2(p.x() >= 1280 && p.x() < 2560,
             qPrintable(QStringLiteral("pointer at %1, %2").arg(p.x()).arg(p.y())));
    qInfo("a push of 241 pixels beyond the edge ended at x = %d", p.x());
}

void TestWinePressureEdge::backOnTheWindowHoldsAgain()
{
    QVERIFY(app_);
    QVERIFY(Pointer().x() >= 1280);
    // Back across by motion, then a little into the window: the clip comes back.
    QVERIFY(Push(Pointer().x() / kStep - kApproach.x() / kStep, -kStep));
    QVERIFY2(Pointer().x() < 1279, qPrintable(QStringLiteral("pointer at %1").arg(Pointer().x())));
    QVERIFY(Push(18, kStep));
    QCOMPARE(Pointer(), kLastColumn);
}

void TestWinePressureEdge::inactiveWindowHoldsNothing()
{
    QVERIFY(app_);
    // Another program's window takes the activation.
    QProcess other;
    DieWithParent(other);
    other.setProcessEnvironment(env_);
    other.start(QStringLiteral("wine"), {QStringLiteral("notepad")});
    QVERIFY(other.waitForStarted(10000));
    QElapsedTimer t;
    t.start();
    while (
        !Run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                         QStringLiteral("--class"), QStringLiteral("notepad")})
        && t.elapsed() < 60000)
        QTest::qWait(200);
    QTest::qWait(500);
    QVERIFY(MoveTo(kApproach));
    QTest::qWait(200);
    QVERIFY(Push(20, kStep));
    const QPoint passed = Pointer();
    Stop(other);
    QVERIFY2(passed.x() >= 1280,
             qPrintable(QStringLiteral("the inactive window held the pointer at %1, %2")
                            .arg(passed.x())
                            .arg(passed.y())));
    // A click on the status strip activates the program again.
    QVERIFY(MoveTo({100, 793}));
    QVERIFY(Run(QStringLiteral("xdotool"), {QStringLiteral("click"), QStringLiteral("1")}));
    QTest::qWait(500);
}

void TestWinePressureEdge::escLeavesNoClip()
{
    QVERIFY(app_);
    // Held first: the clip is there when Esc comes. The click that ended the last case gives
    // the program its activation back when Wine has handled it, which on a loaded machine
    // took longer than half a second: each look is a push that stops short of the threshold.
    QElapsedTimer t;
    t.start();
    do {
        QVERIFY(MoveTo(kApproach));
        QTest::qWait(200);
        QVERIFY(Push(18, kStep));
    } while (Pointer() != kLastColumn && t.elapsed() < 10000);
    QCOMPARE(Pointer(), kLastColumn);
    QVERIFY(Run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Escape")}));
    QVERIFY2(app_->waitForFinished(60000), "Esc did not end the program");
    QCOMPARE(app_->exitStatus(), QProcess::NormalExit);
    QCOMPARE(app_->exitCode(), 0);
    app_.reset();
    // The user's mouse reaches the other monitor.
    QVERIFY(Push(10, kStep));
    QCOMPARE(Pointer(), kLastColumn + QPoint(10 * kStep, 0));
}

QTEST_GUILESS_MAIN(TestWinePressureEdge)
#include "tst_wine_pressureedge.moc"
