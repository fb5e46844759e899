// Edge panning on X setups beyond one screen at pixel ratio 1: a HiDPI screen, the second
// screen of a two-screen X server, two monitors side by side on one X screen, and a screen
// that changes size under the running program; and the minimap on screens narrower and wider
// than the designed window. Like tst_e2e, the real program is driven by xdotool and judged
// from screenshots; this process never opens a display itself.
#include "screenshots.h"
#include "x11driver.h"

#include <QElapsedTimer>
#include <QImage>
#include <QMap>
#include <QProcess>
#include <QtTest>

#include <cmath>
#include <memory>

using e2e::Differences;
using e2e::Run;
using e2e::Stop;
using Pointer = e2e::X11Driver::Pointer;
using Wait = e2e::X11Driver::Wait;

namespace {
const QStringList kTwoMonitors{QStringLiteral("-screen"), QStringLiteral("1280x800"),
                               QStringLiteral("-screen"), QStringLiteral("1280x800"),
                               QStringLiteral("+xinerama")};
} // namespace

class TestE2EScreens : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void hidpiEdges_data();
    void hidpiEdges();
    void secondXScreen();
    void monitorsSideBySide();
    void opensOnPointersMonitor();
    void followsScreenSize();
    void minimapKeepsItsSize_data();
    void minimapKeepsItsSize();

private:
    // One X setup (x_.Start) and the program on it, with the pointer where the test put it.
    bool StartProgram(const QStringList &extraEnv = {})
    {
        return x_.StartProgram(app_, extraEnv, Pointer::AsPlaced, Wait::Started);
    }
    bool MoveTo(QPoint device) { return x_.MoveTo(device); }
    QImage Shot() { return x_.Shot(); }
    // The program's window, as the X server has it.
    QRect WindowRect();
    bool WaitForWindowRect(const QRect &expected);
    // Holds the pointer at `device` until the view has moved (from `before`, inside area).
    bool HoldPans(QPoint device, const QImage &before, const QRect &area);
    // Two shots in a row agree inside area, and the window's ground has replaced the root's.
    QImage StableShot(const QRect &area);

    e2e::X11Driver x_;
    QProcess app_;
};

void TestE2EScreens::initTestCase()
{
    const QString missing = e2e::MissingTool({"Xvfb", "Xephyr", "xdotool", "import", "xrandr"});
    E2E_REQUIRE_TOOL(
        missing.isEmpty(),
        QStringLiteral("%1 is not installed (scripts/deps.sh installs it)").arg(missing));
}

void TestE2EScreens::cleanup()
{
    Stop(app_);
    x_.Stop();
}

QRect TestE2EScreens::WindowRect()
{
    QByteArray out;
    if (!Run(x_.Env(), QStringLiteral("xdotool"),
             {QStringLiteral("search"), QStringLiteral("--class"), QStringLiteral("quillmere"),
              QStringLiteral("getwindowgeometry"), QStringLiteral("--shell")},
             &out))
        return {};
    QMap<QString, int> v;
    for (const QString &line : QString::fromLatin1(out).split(QLatin1Char('\n')))
        v.insert(line.section(QLatin1Char('='), 0, 0), line.section(QLatin1Char('='), 1).toInt());
    return {v.value(QStringLiteral("X")), v.value(QStringLiteral("Y")),
            v.value(QStringLiteral("WIDTH")), v.value(QStringLiteral("HEIGHT"))};
}

bool TestE2EScreens::WaitForWindowRect(const QRect &expected)
{
    QElapsedTimer t;
    t.start();
    QRect seen;
    while (t.elapsed() < 15000) {
        seen = WindowRect();
        if (seen == expected)
            return true;
        QTest::qWait(100);
    }
    qWarning("the window is at %d,%d %dx%d", seen.x(), seen.y(), seen.width(), seen.height());
    return false;
}

bool TestE2EScreens::HoldPans(QPoint device, const QImage &before, const QRect &area)
{
    if (!MoveTo(device))
        return false;
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 10000) {
        const QImage s = Shot();
        if (!s.isNull() && Differences(before, s, area) > 10000)
            return true;
        QTest::qWait(100);
    }
    return false;
}

QImage TestE2EScreens::StableShot(const QRect &area)
{
    QImage previous;
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 15000) {
        QImage s = Shot();
        if (!s.isNull() && qGray(s.pixel(area.center())) > 100 && !previous.isNull()
            && Differences(previous, s, area) == 0)
            return s;
        previous = s;
        QTest::qWait(100);
    }
    return {};
}

// At ratio 2 the screen has 2560x1600 device pixels for 1280x800 logical ones. The last
// logical column is device columns 2558 and 2559; both must push against the right edge.
void TestE2EScreens::hidpiEdges_data()
{
    QTest::addColumn<QPoint>("device");
    QTest::addColumn<bool>("pans");
    QTest::newRow("last device column") << QPoint(2559, 800) << true;
    QTest::newRow("first half of the last column") << QPoint(2558, 800) << true;
    QTest::newRow("one logical column in") << QPoint(2557, 800) << false;
    QTest::newRow("last device row") << QPoint(1280, 1599) << true;
    QTest::newRow("one logical row up") << QPoint(1280, 1597) << false;
}

void TestE2EScreens::hidpiEdges()
{
    QFETCH(QPoint, device);
    QFETCH(bool, pans);
    QVERIFY(
        x_.Start({QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("2560x1600x24")}));
    QVERIFY(MoveTo({1280, 700}));
    QVERIFY(StartProgram({QStringLiteral("QT_SCALE_FACTOR=2")}));
    // Above the status strip, which blinks during the first second.
    const QRect viewport(0, 0, 2560, 1570);
    const QImage before = StableShot(viewport);
    QVERIFY2(!before.isNull(), "the program did not show");
    QVERIFY(MoveTo(device));
    QTest::qWait(700);
    const QImage after = Shot();
    QVERIFY(!after.isNull());
    const int changed = Differences(before, after, viewport);
    if (pans)
        QVERIFY2(changed > 10000, qPrintable(QStringLiteral("%1 pixels changed").arg(changed)));
    else
        QCOMPARE(changed, 0);
}

// The program on screen 1 of a two-screen X server: the pointer query must answer for the
// program's own screen.
void TestE2EScreens::secondXScreen()
{
    QVERIFY(
        x_.Start({QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("1280x800x24"),
                  QStringLiteral("-screen"), QStringLiteral("1"), QStringLiteral("1280x800x24")},
                 1));
    QVERIFY(MoveTo({640, 300}));
    QVERIFY(StartProgram());
    const QRect viewport(0, 0, 1280, 786);
    const QImage start = StableShot(viewport);
    QVERIFY2(!start.isNull(), "the program did not show on screen 1");
    QVERIFY(MoveTo({1279, 400}));
    QTest::qWait(700);
    QVERIFY(MoveTo({640, 300}));
    const QImage panned = StableShot(viewport);
    QVERIFY2(Differences(start, panned, viewport) > 10000, "the right edge did not pan");
    // A minimap click jumps the view: the panel's overview lies at the bottom right.
    QVERIFY(MoveTo({1100, 700}));
    QVERIFY(x_.Xdo({QStringLiteral("click"), QStringLiteral("1")}));
    QVERIFY(MoveTo({640, 300}));
    const QImage jumped = StableShot(viewport);
    QVERIFY2(Differences(panned, jumped, QRect(0, 0, 900, 786)) > 10000,
             "a minimap click did not jump");
}

// Two monitors side by side, the window full screen on the left one. A pointer on the right
// monitor lies beside the window: on the line of the window's bottom row it must not pan,
// and moving there from the right edge stops the panning.
void TestE2EScreens::monitorsSideBySide()
{
    // Xephyr shows two monitors of 1280x800 side by side as one X screen, inside Xvfb.
    QVERIFY(
        x_.Start({QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("2600x900x24")}, 0,
                 kTwoMonitors));
    QVERIFY(MoveTo({640, 300}));
    QVERIFY(StartProgram());
    const QRect viewport(0, 0, 1280, 786);
    const QImage start = StableShot(viewport);
    QVERIFY2(!start.isNull(), "the program did not show");

    QVERIFY(MoveTo({2000, 799}));
    QTest::qWait(700);
    const QImage beside = Shot();
    QCOMPARE(Differences(start, beside, viewport), 0);

    QVERIFY(MoveTo({1279, 400}));
    QTest::qWait(500);
    const QImage panning = Shot();
    QVERIFY2(Differences(start, panning, viewport) > 10000, "the right edge did not pan");
    QVERIFY(MoveTo({1500, 400}));
    const QImage stopped = StableShot(viewport);
    QVERIFY2(!stopped.isNull(), "the view kept moving with the pointer on the other monitor");
    QTest::qWait(500);
    QCOMPARE(Differences(stopped, Shot(), viewport), 0);
}

// Two RandR monitors on one X screen, which Qt sees as two screens (Xephyr's Xinerama pair
// shows it only one). The window opens full screen on the monitor that holds the pointer;
// when that monitor goes away, it covers the one that is left.
void TestE2EScreens::opensOnPointersMonitor()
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
    QVERIFY(MoveTo({1900, 300}));
    QVERIFY(StartProgram());
    QVERIFY2(WaitForWindowRect({1280, 0, 1280, 800}), "the window is not on the right monitor");
    const QRect viewport(1280, 0, 1280, 786);
    const QImage start = StableShot(viewport);
    QVERIFY2(!start.isNull(), "the program did not show on the right monitor");
    QVERIFY2(HoldPans({2559, 400}, start, viewport), "the right monitor's right edge did not pan");

    QVERIFY(MoveTo({1900, 300}));
    QVERIFY(xrandr({QStringLiteral("--delmonitor"), QStringLiteral("right")}));
    QVERIFY2(WaitForWindowRect({0, 0, 1280, 800}),
             "the window did not move to the left monitor when the right one went away");
}

// Without a window manager nothing resizes a full-screen window when its screen changes
// size (xrandr on a resizable Xephyr): the window follows the screen itself, down and back,
// and the new edges pan.
void TestE2EScreens::followsScreenSize()
{
    // Xephyr keeps the standard modes (1280x1024, 1024x768) in its list after a change, not
    // a size it started at outside them; it must stay below the outer screen's size.
    QVERIFY(x_.Start(
        {QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("1920x1200x24")}, 0,
        {QStringLiteral("-screen"), QStringLiteral("1280x1024"), QStringLiteral("-resizeable"),
         QStringLiteral("+extension"), QStringLiteral("RANDR")}));
    const QPoint rest(500, 300);
    QVERIFY(MoveTo(rest));
    QVERIFY(StartProgram());
    QVERIFY(WaitForWindowRect({0, 0, 1280, 1024}));

    const auto resize = [this](const char *size) {
        return Run(x_.Env(), QStringLiteral("xrandr"),
                   {QStringLiteral("-s"), QString::fromLatin1(size)});
    };
    QVERIFY(resize("1024x768"));
    QVERIFY2(WaitForWindowRect({0, 0, 1024, 768}), "the window did not follow the smaller screen");
    // The status strip takes the bottom 14 rows.
    const QRect small(0, 0, 1024, 754);
    QImage before = StableShot(small);
    QVERIFY2(!before.isNull(), "the program did not repaint at the smaller size");
    QVERIFY2(HoldPans({1023, 400}, before, small), "x = 1023 did not pan");
    QVERIFY(MoveTo(rest));
    before = StableShot(small);
    QVERIFY(!before.isNull());
    QVERIFY2(HoldPans({500, 767}, before, small), "y = 767 did not pan");
    QVERIFY(MoveTo(rest));

    QVERIFY(resize("1280x1024"));
    QVERIFY2(WaitForWindowRect({0, 0, 1280, 1024}), "the window did not follow the screen back");
    const QRect large(0, 0, 1280, 1010);
    before = StableShot(large);
    QVERIFY2(!before.isNull(), "the program did not repaint at the larger size");
    QVERIFY2(HoldPans({1279, 400}, before, large), "x = 1279 did not pan");
}

// The minimap panel on a screen narrower than the designed window (1216 logical pixels) keeps
// its designed size in the bottom-right corner; on a wider one it keeps the designed anchoring
// (from x = 932 to the right side). Either way the marker sits where the program's own minimap
// arithmetic puts it, at start and after a click on the panel.
void TestE2EScreens::minimapKeepsItsSize_data()
{
    QTest::addColumn<QSize>("device");  // the X screen
    QTest::addColumn<QString>("ratio"); // QT_SCALE_FACTOR
    QTest::addColumn<QRect>("panel");   // the minimap panel, in logical pixels
    // Logical sizes: 960x540, 853x533 and 1920x1080. The status strip takes the last 14 rows.
    QTest::newRow("1920x1080 at ratio 2: narrow")
        << QSize(1920, 1080) << QStringLiteral("2") << QRect(960 - 284, 540 - 190, 284, 176);
    QTest::newRow("1280x800 at ratio 1.5: narrow")
        << QSize(1280, 800) << QStringLiteral("1.5") << QRect(853 - 284, 533 - 190, 284, 176);
    QTest::newRow("1920x1080 at ratio 1: wide, stretched as designed")
        << QSize(1920, 1080) << QStringLiteral("1") << QRect(932, 1080 - 190, 1920 - 932, 176);
}

void TestE2EScreens::minimapKeepsItsSize()
{
    QFETCH(QSize, device);
    QFETCH(QString, ratio);
    QFETCH(QRect, panel);
    const double r = ratio.toDouble();
    QVERIFY(x_.Start({QStringLiteral("-screen"), QStringLiteral("0"),
                      QStringLiteral("%1x%2x24").arg(device.width()).arg(device.height())}));
    QVERIFY(MoveTo({device.width() / 3, device.height() / 3}));
    QVERIFY(StartProgram({QStringLiteral("QT_SCALE_FACTOR=") + ratio}));

    // The panel's client area lies inside its single border.
    const QRect client = panel.adjusted(2, 2, -2, -2);
    const auto toDevice = [r](const QRect &logical) {
        return QRect(
            QPoint(qFloor(logical.left() * r), qFloor(logical.top() * r)),
            QPoint(qCeil((logical.right() + 1) * r) - 1, qCeil((logical.bottom() + 1) * r) - 1));
    };
    const QRect clientOnScreen = toDevice(client);
    // Where the marker must show for a workspace offset, on screen.
    const auto expectedMarker = [&](QPoint offset) {
        const QPoint marker = MarkerFromOffset(offset, panel.size(), e2e::kWorkspace);
        return toDevice(QRect(client.topLeft() + marker, e2e::kMarker) & client);
    };
    // One logical pixel of the arithmetic's truncation, and a device pixel of smoothing.
    const int tolerance = qCeil(r) + 1;
    const auto markerAt = [&](const QImage &shot, const QRect &expected) {
        const QRect found = e2e::BoundingBox(shot, clientOnScreen, e2e::IsMarkerTint);
        const bool near = qAbs(found.left() - expected.left()) <= tolerance
                          && qAbs(found.top() - expected.top()) <= tolerance
                          && qAbs(found.right() - expected.right()) <= tolerance
                          && qAbs(found.bottom() - expected.bottom()) <= tolerance;
        return near ? QString()
                    : QStringLiteral("marker at %1, expected %2 (device pixels)")
                          .arg(e2e::Describe(found), e2e::Describe(expected));
    };

    const QRect viewport = toDevice(QRect(0, 0, panel.left() - 1, panel.top() - 1));
    const QImage start = StableShot(viewport);
    QVERIFY2(!start.isNull(), "the program did not show");
    const QString atStart = markerAt(start, expectedMarker(e2e::kStartOffset));
    QVERIFY2(atStart.isEmpty(), qPrintable(QStringLiteral("at start: ") + atStart));

    // A click on the panel's picture: the marker centres on it, and the view follows the
    // offset the marker stands for.
    const QPoint click(200, 120);
    const QPoint offset =
        OffsetFromMarker(click - QPoint(e2e::kMarker.width() / 2, e2e::kMarker.height() / 2),
                         panel.size(), e2e::kWorkspace);
    const QPointF onScreen = QPointF(client.topLeft() + click) * r;
    QVERIFY(x_.Click(QPoint(qFloor(onScreen.x()), qFloor(onScreen.y()))));
    QVERIFY(MoveTo({device.width() / 3, device.height() / 3}));
    const QImage jumped = StableShot(viewport);
    QVERIFY(!jumped.isNull());
    QVERIFY2(Differences(start, jumped, viewport) > 10000, "a minimap click did not jump");
    const QString afterClick = markerAt(jumped, expectedMarker(offset));
    QVERIFY2(afterClick.isEmpty(), qPrintable(QStringLiteral("after the click: ") + afterClick));
}

QTEST_GUILESS_MAIN(TestE2EScreens)
#include "tst_e2e_screens.moc"
