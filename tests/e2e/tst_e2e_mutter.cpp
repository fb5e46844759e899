// End-to-end tests on GNOME's compositor, as Debian ships it: the real program as a Wayland
// client of a headless mutter, at scale 2 on a 2560x1600 virtual monitor and at scale 1 on a
// 1280x800 one. Input goes through mutter's remote-desktop D-Bus interface, screenshots come
// from its screencast through PipeWire. mutter pushes a pointer against the right or bottom
// edge to the last device pixel, which a client at scale 2 hears as x = 1279.5 (or y = 799.5).
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QtTest>

#include <memory>

#include "mutterdriver.h"
#include "processes.h"
#include "screenshots.h"

using namespace e2e;

namespace {
constexpr int kSettleMs = MutterDriver::kSettle;
constexpr quint32 kEscape = MutterDriver::kEscape;
} // namespace

class TestE2EMutter : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void minimapJumpAtScale2();
    void edgesPanAtScale2_data();
    void edgesPanAtScale2();
    void escQuitsAtScale2();
    // A new mutter at scale 1.
    void rightEdgePansAtScale1();
    // A mutter of its own with two monitors at scale 1.
    void opensWhereTheUserIsAtScale1_data();
    void opensWhereTheUserIsAtScale1();

private:
    // The cases' own words for the driver's input and screenshots.
    bool StartProgram()
    {
        app_ = std::make_unique<QProcess>();
        return m_.StartProgram(*app_);
    }
    QImage Shot() { return m_.Shot(); }
    bool SetScale(int scale, QString *error) { return (*error = m_.SetScale(scale)).isEmpty(); }

    // ---- input, in logical pixels ----
    bool MoveTo(QPointF p, int settleMs = kSettleMs) { return m_.MoveTo(p, settleMs); }
    bool Push(QPoint direction) { return m_.Push(direction); }
    bool Button(bool pressed) { return m_.Button(pressed); }
    bool Key(quint32 keysym, bool pressed) { return m_.Key(keysym, pressed); }
    // Pushes the pointer from `off` towards direction for holdMs, then moves it back.
    bool PushFor(QPoint off, QPoint direction, int holdMs)
    {
        return m_.PushFor(off, direction, holdMs);
    }
    QImage PushUntilMoved(QPoint off, QPoint direction, const QImage &before)
    {
        return m_.PushUntilMoved(off, direction, before);
    }

    MutterDriver m_;
    std::unique_ptr<QProcess> app_;
};

void TestE2EMutter::initTestCase()
{
    const QString needs = QStringLiteral(
        "%1 is missing; the GNOME end-to-end tests need mutter, pipewire, wireplumber, "
        "dbus-daemon, gst-launch-1.0 with the PipeWire plugin, setpriv (as root) and qt6-wayland");
    const QString missing = MutterDriver::Missing();
    E2E_REQUIRE_TOOL(missing.isEmpty(), needs.arg(missing));
    QVERIFY2(QFileInfo(QStringLiteral(QUILLMERE_PATH)).isExecutable(), QUILLMERE_PATH);

    const QString error = m_.Start({2560, 1600}, 2);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    E2E_REQUIRE_TOOL(m_.HasPipeWireSource(),
                     needs.arg(QStringLiteral("GStreamer's pipewiresrc (gstreamer1.0-pipewire)")));
}

// Each test meets a program of its own, fresh from its start, on mutter at the scale its name
// says; mutter is started anew only when its scale is another (a test that changed it, or the
// other scale's test).
void TestE2EMutter::init()
{
    // The two-monitor tests start a mutter and the program of their own.
    if (QByteArray(QTest::currentTestFunction()).startsWith("opensWhereTheUserIs"))
        return;
    const int scale = QByteArray(QTest::currentTestFunction()).endsWith("AtScale1") ? 1 : 2;
    if (scale != m_.Scale()) {
        const QString error = m_.Start(QSize(1280, 800) * scale, scale);
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }
    QVERIFY(StartProgram());
}

void TestE2EMutter::cleanup()
{
    if (app_)
        m_.StopProgram(*app_);
    app_.reset();
}

void TestE2EMutter::cleanupTestCase() { m_.Stop(); }

// ---------------------------------------------------------------------------------------

void TestE2EMutter::minimapJumpAtScale2()
{
    QVERIFY(app_);
    E2E_SHOT(s);
    QCOMPARE(s.size(), QSize(1280, 800));
    // The window covers the monitor: no compositor black along its edges.
    const QString black = BlackEdge(s);
    QVERIFY2(black.isEmpty(), qPrintable(black));

    const QPoint client(60, 40);
    QVERIFY(MoveTo(kMiniMapClient.topLeft() + client));
    QVERIFY(Button(true));
    QVERIFY(Button(false));
    QVERIFY(MoveTo(kRest));
    E2E_SHOT(after);
    const QPoint offset = JumpFor(client).offset;
    QVERIFY2(
        ShowsSameDiagram(s, after, offset - kStartOffset),
        qPrintable(
            QStringLiteral("the view is not at offset (%1,%2)").arg(offset.x()).arg(offset.y())));
}

void TestE2EMutter::edgesPanAtScale2_data() { AddEdgeRows(); }

void TestE2EMutter::edgesPanAtScale2()
{
    QFETCH(QPoint, direction);
    QFETCH(QPoint, off);
    QVERIFY(app_);
    QVERIFY(MoveTo(off));
    E2E_SHOT(before);
    const QImage after = PushUntilMoved(off, direction, before);
    QVERIFY2(!after.isNull(), "input or screenshot failed");
    const auto shift = FindPan(before, after, -direction);
    QVERIFY2(shift, "the view did not pan in whole 20-pixel steps with the pointer pushed "
                    "against the edge");
}

void TestE2EMutter::escQuitsAtScale2()
{
    QVERIFY(app_);
    QVERIFY(Key(kEscape, true));
    QVERIFY(Key(kEscape, false));
    E2E_VERIFY_ENDS_ON_ESC(*app_);
}

void TestE2EMutter::rightEdgePansAtScale1()
{
    const QPoint off(1277, 400);
    QVERIFY(MoveTo(off));
    E2E_SHOT(before);
    const QImage after = PushUntilMoved(off, {1, 0}, before);
    QVERIFY2(!after.isNull(), "input or screenshot failed");
    QVERIFY2(FindPan(before, after, {-1, 0}),
             "the view did not pan in whole 20-pixel steps with the pointer pushed "
             "against the right edge");
}

void TestE2EMutter::opensWhereTheUserIsAtScale1_data()
{
    QTest::addColumn<bool>("second"); // the pointer is on the second monitor, else the first
    QTest::newRow("first monitor") << false;
    QTest::newRow("second monitor") << true;
}

void TestE2EMutter::opensWhereTheUserIsAtScale1()
{
    QFETCH(bool, second);
    // A mutter of its own with two 1280x800 monitors side by side; the next test starts the
    // mutter its name asks for.
    const auto restore = qScopeGuard([this] {
        cleanup();
        m_.Stop();
    });
    const QString error = m_.Start({1280, 800}, 1, 2);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const int there = second ? 1 : 0;
    // The pointer moves within the monitor in use.
    m_.UseMonitor(there);
    QVERIFY(MoveTo(kRest));

    app_ = std::make_unique<QProcess>();
    QVERIFY2(m_.StartProgramOn(*app_, there),
             "the program did not show on the monitor with the pointer");
    const QImage s = m_.ShotOf(there);
    QVERIFY2(!s.isNull(), "screenshot failed");
    const QString black = BlackEdge(s);
    QVERIFY2(black.isEmpty(), qPrintable(black));
    const QImage other = m_.ShotOf(1 - there);
    QVERIFY2(!other.isNull(), "screenshot failed");
    QVERIFY2(other.pixel(640, 400) != kWorkspaceBg, "the program shows on the other monitor too");

    // The window has the keyboard from the start: Esc with no click or pointer move first.
    QVERIFY(Key(kEscape, true));
    QVERIFY(Key(kEscape, false));
    E2E_VERIFY_ENDS_ON_ESC(*app_);
}

QTEST_GUILESS_MAIN(TestE2EMutter)
#include "tst_e2e_mutter.moc"
