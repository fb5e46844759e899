// The program under a real X window manager (openbox, in Xvfb): a minimised window pans
// nothing, whatever the pointer does meanwhile, and pans again once restored; Esc quits
// without a click first, since the window manager gives the new window the keyboard.
#include "screenshots.h"
#include "x11driver.h"

#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QtTest>

using e2e::Differences;
using e2e::kRest;
using e2e::Run;
using e2e::Stop;

class TestE2EOpenbox : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void minimisedWindowDoesNotPan();
    void escQuitsWithoutClick();
    void windowSwitchKeepsTheView();

private:
    // The program's window id, once the window manager has mapped it.
    QString Window();
    // Whether the X server has the window mapped (viewable).
    bool Mapped(const QString &window);

    e2e::X11Driver x_;
    QProcess app_;
};

// Each test gets its own server and window manager.
void TestE2EOpenbox::init()
{
    const QString missing =
        e2e::MissingTool({"Xvfb", "openbox", "xdotool", "xprop", "xwininfo", "import"});
    E2E_REQUIRE_TOOL(
        missing.isEmpty(),
        QStringLiteral("%1 is not installed (scripts/deps.sh installs it)").arg(missing));
    QVERIFY2(x_.Start(), "Xvfb did not start");
    QVERIFY2(x_.StartWindowManager(), "openbox did not take over the screen");
}

void TestE2EOpenbox::cleanup()
{
    Stop(app_);
    x_.Stop();
}

QString TestE2EOpenbox::Window()
{
    QByteArray out;
    if (!x_.Xdo({QStringLiteral("search"), QStringLiteral("--class"), QStringLiteral("quillmere")},
                &out))
        return {};
    return QString::fromLatin1(out.split('\n').value(0).trimmed());
}

bool TestE2EOpenbox::Mapped(const QString &window)
{
    QByteArray out;
    return Run(x_.Env(), QStringLiteral("xwininfo"), {QStringLiteral("-id"), window}, &out)
           && out.contains("IsViewable");
}

// Minimised, the window is unmapped but X still reads its origin as (0,0): a pointer held on
// the right edge and then the top edge must not move the view. Restored, it is where it was,
// and the right edge pans again.
void TestE2EOpenbox::minimisedWindowDoesNotPan()
{
    QVERIFY(x_.StartProgram(app_));
    const QString window = Window();
    QVERIFY2(!window.isEmpty(), "no program window");
    const QImage before = x_.Shot();
    QVERIFY(!before.isNull());

    QVERIFY(x_.Xdo({QStringLiteral("windowminimize"), window}));
    QElapsedTimer t;
    t.start();
    while (Mapped(window) && t.elapsed() < 15000)
        QTest::qWait(100);
    QVERIFY2(!Mapped(window), "openbox did not minimise the window");
    for (const QPoint edge : {QPoint(1279, 400), QPoint(640, 0), QPoint(1279, 799)}) {
        QVERIFY(x_.MoveTo(edge));
        // Well past the pan timer's safety poll (two ticks a second) and many frames.
        QTest::qWait(1500);
    }
    QVERIFY(x_.MoveTo(kRest));

    QVERIFY(x_.Xdo({QStringLiteral("windowactivate"), window}));
    t.restart();
    while (!Mapped(window) && t.elapsed() < 15000)
        QTest::qWait(100);
    QVERIFY2(Mapped(window), "openbox did not restore the window");
    QVERIFY(e2e::WaitUntilStill([this] { return x_.Shot(); }, 15000, 200));
    const QImage restored = x_.Shot();
    QCOMPARE(Differences(before, restored, e2e::kViewport, {e2e::kMiniMap}), 0);
    // The marker stayed too: the minimap panel looks as it did.
    QCOMPARE(Differences(before, restored, e2e::kMiniMap), 0);

    // Shown again, the right edge pans at once.
    QVERIFY(x_.MoveTo({1279, 400}));
    t.restart();
    bool panned = false;
    while (!panned && t.elapsed() < 10000) {
        const QImage s = x_.Shot();
        panned = !s.isNull() && Differences(before, s, e2e::kViewport) > 10000;
        QTest::qWait(100);
    }
    QVERIFY2(panned, "the restored window did not pan");
}

// The user clicks a button (the focus is the mouse's), pans it out of view with the arrow keys,
// switches away and back: the focus comes back to the button without pulling it into view,
// and no ring is drawn, though the window's pixels are compared whole. Before, the view jumped
// back by about 200 px and the button showed its ring.
void TestE2EOpenbox::windowSwitchKeepsTheView()
{
    QVERIFY(x_.StartProgram(app_));
    const QString window = Window();
    QVERIFY2(!window.isEmpty(), "no program window");
    QVERIFY(x_.ClickMinimap(e2e::kZoomJump));
    QVERIFY(x_.MoveTo(kRest));
    QVERIFY(e2e::WaitUntilStill([this] { return x_.Shot(); }, 15000, 200));
    // The zoom-out button: at the lowest level its click changes nothing but the focus.
    const QPoint offset = e2e::JumpFor(e2e::kZoomJump).offset;
    QVERIFY(x_.Click(offset + QPoint(2, 16) + QPoint(1677 + 100, 265 + 12)));
    QVERIFY(x_.MoveTo(kRest));
    // Away to the right, forty steps: the button leaves the view.
    for (int i = 0; i < 40; ++i)
        QVERIFY(x_.Key(QStringLiteral("Right")));
    // Past the pause after which the position is said, so the screen is still.
    QTest::qWait(1200);
    QVERIFY(e2e::WaitUntilStill([this] { return x_.Shot(); }, 15000, 200));
    const QImage before = x_.Shot();
    QVERIFY(!before.isNull());

    QVERIFY(x_.Xdo({QStringLiteral("windowminimize"), window}));
    QElapsedTimer t;
    t.start();
    while (Mapped(window) && t.elapsed() < 15000)
        QTest::qWait(100);
    QVERIFY2(!Mapped(window), "openbox did not minimise the window");
    QVERIFY(x_.Xdo({QStringLiteral("windowactivate"), window}));
    t.restart();
    while (!Mapped(window) && t.elapsed() < 15000)
        QTest::qWait(100);
    QVERIFY2(Mapped(window), "openbox did not restore the window");
    QVERIFY(e2e::WaitUntilStill([this] { return x_.Shot(); }, 15000, 200));
    const QImage restored = x_.Shot();
    QCOMPARE(Differences(before, restored, e2e::kViewport, {e2e::kMiniMap}), 0);
    QCOMPARE(Differences(before, restored, e2e::kMiniMap), 0);
    // The focus came back to the button: the arrows pan again from where the view was.
    QVERIFY(x_.Key(QStringLiteral("Left")));
    t.restart();
    bool panned = false;
    while (!panned && t.elapsed() < 10000) {
        const QImage s = x_.Shot();
        panned = !s.isNull() && Differences(restored, s, e2e::kViewport) > 1000;
        QTest::qWait(100);
    }
    QVERIFY2(panned, "the arrows did not pan after the switch back");
}

// openbox focuses the window it maps: Esc reaches the program with no click first.
void TestE2EOpenbox::escQuitsWithoutClick()
{
    QVERIFY(x_.StartProgram(app_));
    QVERIFY(x_.Key(QStringLiteral("Escape")));
    E2E_VERIFY_ENDS_ON_ESC(app_);
}

QTEST_GUILESS_MAIN(TestE2EOpenbox)
#include "tst_e2e_openbox.moc"
