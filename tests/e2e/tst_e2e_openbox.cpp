// The program under a real X window manager (openbox, in Xvfb): a minimised window pans
// nothing, whatever the pointer does meanwhile, and pans again once restored; Esc quits
// without a click first, since the window manager gives the new window the keyboard; a switch
// to another window with Alt+Tab, and back with Alt+Tab or a click, leaves the view and shows
// no focus ring.
#include "screenshots.h"
#include "x11driver.h"

#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <cstdlib>
#include <functional>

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
    void altTabAndClickBackKeepTheView();

private:
    // The program's window id, once the window manager has mapped it.
    QString Window();
    // The first window of an X class, once mapped; empty if none.
    QString WindowOf(const QString &windowClass);
    // The window openbox has made active, as it tells on the root window.
    QString ActiveWindow();
    // Alt down, Tab, Alt up, through XTest: openbox's window switch.
    bool AltTab();
    // Whether the X server has the window mapped (viewable).
    bool Mapped(const QString &window);

    e2e::X11Driver x_;
    QProcess app_, other_;
    QTemporaryDir config_;
};

namespace {
// The window manager's configuration, the test's own so that no user's file changes it:
// openbox's default Alt+Tab (the next window, focused and raised once Alt is let go), and a
// click on a window focusing and raising it. New windows get the focus.
const char kOpenboxConfig[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <focus><focusNew>yes</focusNew><followMouse>no</followMouse></focus>
  <keyboard>
    <keybind key="A-Tab">
      <action name="NextWindow">
        <finalactions><action name="Focus"/><action name="Raise"/></finalactions>
      </action>
    </keybind>
  </keyboard>
  <mouse>
    <context name="Client">
      <mousebind button="Left" action="Press">
        <action name="Focus"/><action name="Raise"/>
      </mousebind>
    </context>
  </mouse>
</openbox_config>
)";

// Pixels of area whose colour differs by more than `tolerance` in any channel: what a view
// moved or a focus ring drawn changes, not what a CPU rounds differently.
int Changed(const QImage &a, const QImage &b, QRect area, int tolerance)
{
    area &= a.rect() & b.rect();
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            n += std::abs(qRed(p) - qRed(q)) > tolerance
                         || std::abs(qGreen(p) - qGreen(q)) > tolerance
                         || std::abs(qBlue(p) - qBlue(q)) > tolerance
                     ? 1
                     : 0;
        }
    return n;
}

bool WaitFor(const std::function<bool()> &condition, int timeoutMs = 15000)
{
    QElapsedTimer t;
    t.start();
    while (!condition()) {
        if (t.elapsed() > timeoutMs)
            return false;
        QTest::qWait(100);
    }
    return true;
}
} // namespace

// Each test gets its own server and window manager.
void TestE2EOpenbox::init()
{
    const QString missing =
        e2e::MissingTool({"Xvfb", "openbox", "xdotool", "xprop", "xwininfo", "import"});
    E2E_REQUIRE_TOOL(
        missing.isEmpty(),
        QStringLiteral("%1 is not installed (scripts/deps.sh installs it)").arg(missing));
    QVERIFY2(x_.Start(), "Xvfb did not start");
    const QString config = config_.filePath(QStringLiteral("rc.xml"));
    QFile file(config);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(kOpenboxConfig) > 0);
    file.close();
    QVERIFY2(x_.StartWindowManager(config), "openbox did not take over the screen");
}

void TestE2EOpenbox::cleanup()
{
    Stop(app_);
    Stop(other_);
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

QString TestE2EOpenbox::WindowOf(const QString &windowClass)
{
    QByteArray out;
    if (!x_.Xdo({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                 QStringLiteral("--class"), windowClass},
                &out))
        return {};
    return QString::fromLatin1(out.split('\n').value(0).trimmed());
}

QString TestE2EOpenbox::ActiveWindow()
{
    QByteArray out;
    if (!x_.Xdo({QStringLiteral("getactivewindow")}, &out))
        return {};
    return QString::fromLatin1(out.trimmed());
}

bool TestE2EOpenbox::AltTab()
{
    return x_.Xdo({QStringLiteral("keydown"), QStringLiteral("alt")})
           && x_.Xdo({QStringLiteral("key"), QStringLiteral("Tab")})
           && x_.Xdo({QStringLiteral("keyup"), QStringLiteral("alt")});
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

// A real window switch: another X client's window (xmessage) beside the program, openbox's
// Alt+Tab to it and back, then away again and back with a click on the program's window. The
// user clicked a zoom button (the focus is the mouse's): while it is in view, the switch back
// must draw no ring around it; once the arrow keys have panned it out of view, the focus given
// back must not pull it into view (before, the view jumped back by about 200 px). Judged on
// the whole viewport, the minimap included: at most 50 pixels may differ by more than 8 in a
// channel, where the ring around the button changes about 1,900 and a moved view tens of thousands.
void TestE2EOpenbox::altTabAndClickBackKeepTheView()
{
    E2E_REQUIRE_TOOL(e2e::MissingTool({"xmessage"}).isEmpty(),
                     QStringLiteral("xmessage is not installed (x11-utils, scripts/deps.sh)"));
    e2e::DieWithParent(other_);
    other_.setProcessEnvironment(x_.Env());
    other_.start(QStringLiteral("xmessage"), {QStringLiteral("-geometry"), QStringLiteral("+60+60"),
                                              QStringLiteral("The other window")});
    QVERIFY(other_.waitForStarted(5000));
    QString other;
    QVERIFY2(WaitFor([&] { return !(other = WindowOf(QStringLiteral("Xmessage"))).isEmpty(); }),
             "xmessage showed no window");

    QVERIFY(x_.StartProgram(app_));
    const QString window = Window();
    QVERIFY2(!window.isEmpty(), "no program window");
    QVERIFY2(WaitFor([&] { return ActiveWindow() == window; }), "the program is not active");
    QVERIFY(x_.ClickMinimap(e2e::kZoomJump));
    QVERIFY(x_.MoveTo(kRest));
    const QPoint offset = e2e::JumpFor(e2e::kZoomJump).offset;
    QVERIFY(x_.Click(offset + QPoint(2, 16) + QPoint(1677 + 100, 265 + 12)));
    QVERIFY(x_.MoveTo(kRest));
    QVERIFY(e2e::WaitUntilStill([this] { return x_.Shot(); }, 15000, 200));

    constexpr int kTolerance = 8, kAllowed = 50;
    const auto away = [&] { return AltTab() && WaitFor([&] { return ActiveWindow() == other; }); };
    const auto back = [&](const QImage &before, const char *how) {
        if (!WaitFor([&] { return ActiveWindow() == window; })) {
            qWarning("%s: the program did not become active again", how);
            return false;
        }
        if (!e2e::WaitUntilStill([this] { return x_.Shot(); }, 15000, 200))
            return false;
        const int changed = Changed(before, x_.Shot(), e2e::kViewport, kTolerance);
        qInfo("%s: %d pixels changed", how, changed);
        return changed <= kAllowed;
    };

    // The clicked button in view.
    const QImage clicked = x_.Shot();
    QVERIFY(!clicked.isNull());
    QVERIFY2(away(), "Alt+Tab did not switch to the other window");
    QVERIFY(AltTab());
    QVERIFY2(back(clicked, "Alt+Tab back, the button in view"), "the view changed or a ring shows");

    // Panned away from it, forty steps to the right, past the pause after which the position
    // is said.
    for (int i = 0; i < 40; ++i)
        QVERIFY(x_.Key(QStringLiteral("Right")));
    QTest::qWait(1200);
    QVERIFY(e2e::WaitUntilStill([this] { return x_.Shot(); }, 15000, 200));
    const QImage panned = x_.Shot();
    QVERIFY(Changed(clicked, panned, e2e::kViewport, kTolerance) > 10000);
    QVERIFY2(away(), "Alt+Tab did not switch to the other window");
    QVERIFY(AltTab());
    QVERIFY2(back(panned, "Alt+Tab back, the button panned away"), "the view moved");

    // Away again, and back with a click on the status line, clear of the other window.
    QVERIFY2(away(), "Alt+Tab did not switch to the other window");
    QVERIFY(x_.Click({640, 792}));
    QVERIFY(x_.MoveTo(kRest));
    QVERIFY2(back(panned, "a click back"), "the view moved");

    // The focus came back to the button each time: the arrows pan again.
    QVERIFY(x_.Key(QStringLiteral("Left")));
    QVERIFY2(WaitFor([&] { return Changed(panned, x_.Shot(), e2e::kViewport, kTolerance) > 1000; }),
             "the arrows did not pan after the switches back");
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
