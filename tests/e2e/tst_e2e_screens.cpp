// Edge panning on X setups beyond one screen at pixel ratio 1: a HiDPI screen, the second
// screen of a two-screen X server, and two monitors side by side on one X screen. Like
// tst_e2e, the real program is driven by xdotool and judged from screenshots; this process
// never opens a display itself.
#include "processes.h"
#include "screenshots.h"

#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using e2e::DieWithParent;
using e2e::Differences;
using e2e::Stop;

namespace {
// Starts an X server with -displayfd and returns the display number it chose.
QString StartServer(QProcess &server, const QString &program, const QStringList &args,
                    const QProcessEnvironment &env)
{
    DieWithParent(server);
    server.setProcessEnvironment(env);
    server.setStandardErrorFile(QProcess::nullDevice());
    server.start(program, QStringList{QStringLiteral("-displayfd"), QStringLiteral("1")} + args);
    if (!server.waitForStarted(5000))
        return {};
    QByteArray number;
    QElapsedTimer t;
    t.start();
    while (!number.contains('\n') && t.elapsed() < 15000 && server.state() == QProcess::Running) {
        server.waitForReadyRead(200);
        number += server.readAllStandardOutput();
    }
    return number.contains('\n') ? QLatin1Char(':') + QString::fromLatin1(number.trimmed())
                                 : QString();
}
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

private:
    // One X setup and the program on it. `screen` is the X screen the program runs on.
    bool StartX(const QStringList &xvfbArgs, int screen = 0, bool nestedMonitors = false);
    bool StartProgram(const QStringList &extraEnv = {});
    bool Xdo(const QStringList &args);
    bool MoveTo(QPoint device);
    QImage Shot();
    // Two shots in a row agree inside area, and the window's ground has replaced the root's.
    QImage StableShot(const QRect &area);

    QTemporaryDir runtimeDir_;
    QProcessEnvironment env_;
    QProcess xvfb_;
    QProcess xephyr_;
    QProcess app_;
    QString display_;
    int screen_ = 0;
};

void TestE2EScreens::initTestCase()
{
    for (const char *tool : {"Xvfb", "Xephyr", "xdotool", "import"}) {
        if (!QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            continue;
        const QString why = QStringLiteral("%1 is not installed (scripts/deps.sh installs it)")
                                .arg(QString::fromLatin1(tool));
        if (e2e::InCi())
            QFAIL(qPrintable(why));
        QSKIP(qPrintable(why));
    }
    QVERIFY(runtimeDir_.isValid());
}

void TestE2EScreens::cleanup()
{
    Stop(app_);
    Stop(xephyr_);
    Stop(xvfb_);
}

bool TestE2EScreens::StartX(const QStringList &xvfbArgs, int screen, bool nestedMonitors)
{
    env_ = QProcessEnvironment::systemEnvironment();
    env_.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir_.path());
    env_.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    const QStringList common{QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                             QStringLiteral("-noreset")};
    QString display = StartServer(xvfb_, QStringLiteral("Xvfb"), xvfbArgs + common, env_);
    if (display.isEmpty())
        return false;
    if (nestedMonitors) {
        // Xephyr shows two monitors of 1280x800 side by side as one X screen, inside Xvfb.
        QProcessEnvironment outer = env_;
        outer.insert(QStringLiteral("DISPLAY"), display);
        display = StartServer(xephyr_, QStringLiteral("Xephyr"),
                              QStringList{QStringLiteral("-screen"), QStringLiteral("1280x800"),
                                          QStringLiteral("-screen"), QStringLiteral("1280x800"),
                                          QStringLiteral("+xinerama")}
                                  + common,
                              outer);
        if (display.isEmpty())
            return false;
    }
    display_ = display;
    screen_ = screen;
    env_.insert(QStringLiteral("DISPLAY"), QStringLiteral("%1.%2").arg(display).arg(screen));
    return true;
}

bool TestE2EScreens::Xdo(const QStringList &args)
{
    QProcess p;
    p.setProcessEnvironment(env_);
    p.start(QStringLiteral("xdotool"), args);
    return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

bool TestE2EScreens::MoveTo(QPoint device)
{
    return Xdo({QStringLiteral("mousemove"), QStringLiteral("--screen"), QString::number(screen_),
                QString::number(device.x()), QString::number(device.y())});
}

QImage TestE2EScreens::Shot()
{
    QProcess p;
    p.setProcessEnvironment(env_);
    p.start(QStringLiteral("import"),
            {QStringLiteral("-window"), QStringLiteral("root"), QStringLiteral("png:-")});
    if (!p.waitForFinished(10000) || p.exitCode() != 0)
        return {};
    return QImage::fromData(p.readAllStandardOutput(), "PNG").convertToFormat(QImage::Format_RGB32);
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

bool TestE2EScreens::StartProgram(const QStringList &extraEnv)
{
    QProcessEnvironment env = env_;
    for (const QString &kv : extraEnv)
        env.insert(kv.section(QLatin1Char('='), 0, 0), kv.section(QLatin1Char('='), 1));
    DieWithParent(app_);
    app_.setProcessEnvironment(env);
    app_.setProcessChannelMode(QProcess::ForwardedChannels);
    app_.start(QStringLiteral(QUILLMERE_PATH), {});
    return app_.waitForStarted(5000);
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
        StartX({QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("2560x1600x24")}));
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
    QVERIFY(StartX({QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("1280x800x24"),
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
    QVERIFY(Xdo({QStringLiteral("click"), QStringLiteral("1")}));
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
    QVERIFY(StartX({QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("2600x900x24")},
                   0, true));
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

QTEST_GUILESS_MAIN(TestE2EScreens)
#include "tst_e2e_screens.moc"
