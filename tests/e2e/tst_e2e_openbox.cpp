// The program under a real X window manager (openbox, in Xvfb): a minimised window pans
// nothing, whatever the pointer does meanwhile, and pans again once restored; Esc quits
// without a click first, since the window manager gives the new window the keyboard.
#include "processes.h"
#include "screenshots.h"

#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using e2e::Differences;
using e2e::Run;
using e2e::Stop;

class TestE2EOpenbox : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void minimisedWindowDoesNotPan();
    void escQuitsWithoutClick();

private:
    bool StartProgram();
    bool Xdo(const QStringList &args) { return Run(env_, QStringLiteral("xdotool"), args); }
    bool MoveTo(QPoint p)
    {
        return Xdo({QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y())});
    }
    QImage Shot() { return e2e::XRootShot(env_); }
    // The program's window id, once the window manager has mapped it.
    QString Window();
    // Whether the X server has the window mapped (viewable).
    bool Mapped(const QString &window);

    QTemporaryDir runtimeDir_;
    QProcessEnvironment env_;
    QProcess xvfb_;
    QProcess openbox_;
    QProcess app_;
    const QPoint rest_{700, 700};
};

void TestE2EOpenbox::initTestCase()
{
    const QString missing =
        e2e::MissingTool({"Xvfb", "openbox", "xdotool", "xprop", "xwininfo", "import"});
    E2E_REQUIRE_TOOL(
        missing.isEmpty(),
        QStringLiteral("%1 is not installed (scripts/deps.sh installs it)").arg(missing));
    QVERIFY(runtimeDir_.isValid());
    env_ = QProcessEnvironment::systemEnvironment();
    env_.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir_.path());
    env_.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    const QString display = e2e::StartServer(
        xvfb_, QStringLiteral("Xvfb"),
        {QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("1280x800x24"),
         QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-noreset")},
        env_);
    QVERIFY2(!display.isEmpty(), "Xvfb did not start");
    env_.insert(QStringLiteral("DISPLAY"), display);

    // openbox with its packaged configuration; it is managing once it has named itself on
    // the root window.
    e2e::DieWithParent(openbox_);
    openbox_.setProcessEnvironment(env_);
    openbox_.setStandardErrorFile(QProcess::nullDevice());
    openbox_.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    QVERIFY2(openbox_.waitForStarted(5000), "openbox did not start");
    QElapsedTimer t;
    t.start();
    QByteArray out;
    while (t.elapsed() < 15000
           && !(Run(env_, QStringLiteral("xprop"),
                    {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")}, &out)
                && out.contains("window id")))
        QTest::qWait(100);
    QVERIFY2(out.contains("window id"), "openbox did not take over the screen");
}

void TestE2EOpenbox::cleanupTestCase()
{
    Stop(app_);
    Stop(openbox_);
    Stop(xvfb_);
}

bool TestE2EOpenbox::StartProgram()
{
    if (!MoveTo(rest_))
        return false;
    e2e::DieWithParent(app_);
    app_.setProcessEnvironment(env_);
    app_.setProcessChannelMode(QProcess::ForwardedChannels);
    app_.start(QStringLiteral(QUILLMERE_PATH), {});
    return app_.waitForStarted(5000) && e2e::WaitUntilPainted([this] { return Shot(); }, 20000);
}

QString TestE2EOpenbox::Window()
{
    QByteArray out;
    if (!Run(env_, QStringLiteral("xdotool"),
             {QStringLiteral("search"), QStringLiteral("--class"), QStringLiteral("quillmere")},
             &out))
        return {};
    return QString::fromLatin1(out.split('\n').value(0).trimmed());
}

bool TestE2EOpenbox::Mapped(const QString &window)
{
    QByteArray out;
    return Run(env_, QStringLiteral("xwininfo"), {QStringLiteral("-id"), window}, &out)
           && out.contains("IsViewable");
}

// Minimised, the window is unmapped but X still reads its origin as (0,0): a pointer held on
// the right edge and then the top edge must not move the view. Restored, it is where it was,
// and the right edge pans again.
void TestE2EOpenbox::minimisedWindowDoesNotPan()
{
    QVERIFY(StartProgram());
    const QString window = Window();
    QVERIFY2(!window.isEmpty(), "no program window");
    const QImage before = Shot();
    QVERIFY(!before.isNull());

    QVERIFY(Xdo({QStringLiteral("windowminimize"), window}));
    QElapsedTimer t;
    t.start();
    while (Mapped(window) && t.elapsed() < 15000)
        QTest::qWait(100);
    QVERIFY2(!Mapped(window), "openbox did not minimise the window");
    for (const QPoint edge : {QPoint(1279, 400), QPoint(640, 0), QPoint(1279, 799)}) {
        QVERIFY(MoveTo(edge));
        // Well past the pan timer's safety poll (two ticks a second) and many frames.
        QTest::qWait(1500);
    }
    QVERIFY(MoveTo(rest_));

    QVERIFY(Xdo({QStringLiteral("windowactivate"), window}));
    t.restart();
    while (!Mapped(window) && t.elapsed() < 15000)
        QTest::qWait(100);
    QVERIFY2(Mapped(window), "openbox did not restore the window");
    QVERIFY(e2e::WaitUntilStill([this] { return Shot(); }, 15000, 200));
    const QImage restored = Shot();
    QCOMPARE(Differences(before, restored, e2e::kViewport, {e2e::kMiniMap}), 0);
    // The marker stayed too: the minimap panel looks as it did.
    QCOMPARE(Differences(before, restored, e2e::kMiniMap), 0);

    // Shown again, the right edge pans at once.
    QVERIFY(MoveTo({1279, 400}));
    t.restart();
    bool panned = false;
    while (!panned && t.elapsed() < 10000) {
        const QImage s = Shot();
        panned = !s.isNull() && Differences(before, s, e2e::kViewport) > 10000;
        QTest::qWait(100);
    }
    QVERIFY2(panned, "the restored window did not pan");
    QVERIFY(MoveTo(rest_));
    Stop(app_);
}

// openbox focuses the window it maps: Esc reaches the program with no click first.
void TestE2EOpenbox::escQuitsWithoutClick()
{
    QVERIFY(StartProgram());
    QVERIFY(Xdo({QStringLiteral("key"), QStringLiteral("Escape")}));
    QVERIFY2(app_.waitForFinished(15000), "Esc did not end the program");
    QCOMPARE(app_.exitStatus(), QProcess::NormalExit);
    QCOMPARE(app_.exitCode(), 0);
}

QTEST_GUILESS_MAIN(TestE2EOpenbox)
#include "tst_e2e_openbox.moc"
