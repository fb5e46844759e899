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

public slots:
    void SecondStreamAdded(uint node) { secondNode_ = node; }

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

    // ---- two monitors side by side, each 1280x800 at scale 1 ----
    bool StartTwoMonitors(QString *error);
    // Where the program was shown: each monitor's screenshot, once the given one shows it.
    bool StartProgramInPlace(uint shownOn);
    QImage ShotOf(uint node);
    uint firstNode_ = 0;
    uint secondNode_ = 0;
    QString firstStream_;
    QString secondStream_;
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

bool TestE2EMutter::StartTwoMonitors(QString *error)
{
    session_ = std::make_unique<Session>();
    *error = session_->Init();
    if (!error->isEmpty())
        return false;
    const QString address = session_->StartBus(bus_);
    if (address.isEmpty()) {
        *error = QStringLiteral("the session bus did not start");
        return false;
    }
    if (!session_->Start(pipewire_, QStringLiteral("pipewire"), {})
        || !WaitFor(
            [this] {
                return QFileInfo::exists(session_->RuntimePath(QStringLiteral("pipewire-0")));
            },
            20000, [this] { return pipewire_.state() == QProcess::Running; })
        || !session_->Start(wireplumber_, QStringLiteral("wireplumber"), {})) {
        *error = QStringLiteral("pipewire did not start");
        return false;
    }
    const QString display = QStringLiteral("wayland-mutter");
    if (!session_->Start(mutter_, QStringLiteral("mutter"),
                         {QStringLiteral("--headless"), QStringLiteral("--wayland"),
                          QStringLiteral("--no-x11"), QStringLiteral("--virtual-monitor"),
                          QStringLiteral("1280x800"), QStringLiteral("--virtual-monitor"),
                          QStringLiteral("1280x800"),
                          QStringLiteral("--wayland-display=") + display})) {
        *error = QStringLiteral("mutter did not start");
        return false;
    }
    session_->Env().insert(QStringLiteral("WAYLAND_DISPLAY"), display);
    static int connections = 0;
    busName_ = QStringLiteral("mutter-two-%1").arg(++connections);
    QDBusConnection bus = QDBusConnection::connectToBus(address, busName_);
    const QString rd = kMutter + QStringLiteral(".RemoteDesktop");
    const QString sc = kMutter + QStringLiteral(".ScreenCast");
    if (!WaitFor(
            [&] {
                return QFileInfo::exists(session_->RuntimePath(display))
                       && bus.interface()->isServiceRegistered(rd);
            },
            60000, [this] { return mutter_.state() == QProcess::Running; })) {
        *error = QStringLiteral("mutter did not come up, see ")
                 + session_->LogPath(QStringLiteral("mutter.log"));
        return false;
    }
    scale_ = 1;
    device_ = QSize(1280, 800);

    // The monitors' connectors, in the order mutter lays them out from the left.
    const QDBusMessage state =
        Call(QStringLiteral("/org/gnome/Mutter/DisplayConfig"),
             kMutter + QStringLiteral(".DisplayConfig"), QStringLiteral("GetCurrentState"));
    QStringList connectors;
    if (state.type() == QDBusMessage::ReplyMessage && state.arguments().size() > 2) {
        const auto logical = state.arguments().at(2).value<QDBusArgument>();
        QMap<int, QString> byX;
        logical.beginArray();
        while (!logical.atEnd()) {
            int x = 0;
            int y = 0;
            double scale = 1;
            uint transform = 0;
            bool primary = false;
            logical.beginStructure();
            logical >> x >> y >> scale >> transform >> primary;
            logical.beginArray();
            while (!logical.atEnd()) {
                QString connector;
                QString vendor;
                QString product;
                QString serial;
                logical.beginStructure();
                logical >> connector >> vendor >> product >> serial;
                logical.endStructure();
                byX.insert(x, connector);
            }
            logical.endArray();
            QVariantMap properties;
            logical >> properties;
            logical.endStructure();
        }
        logical.endArray();
        connectors = byX.values();
    }
    if (connectors.size() != 2) {
        *error = QStringLiteral("mutter shows %1 monitors, not 2").arg(connectors.size());
        return false;
    }

    const QDBusMessage created = Call(QStringLiteral("/org/gnome/Mutter/RemoteDesktop"), rd,
                                      QStringLiteral("CreateSession"));
    if (created.type() != QDBusMessage::ReplyMessage) {
        *error = QStringLiteral("RemoteDesktop.CreateSession: ") + created.errorMessage();
        return false;
    }
    rdSession_ = created.arguments().value(0).value<QDBusObjectPath>().path();
    const QDBusMessage id =
        Call(rdSession_, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
             {rd + QStringLiteral(".Session"), QStringLiteral("SessionId")}, rd);
    const QDBusMessage cast =
        Call(QStringLiteral("/org/gnome/Mutter/ScreenCast"), sc, QStringLiteral("CreateSession"),
             {QVariantMap{{QStringLiteral("remote-desktop-session-id"),
                           id.arguments().value(0).value<QDBusVariant>().variant().toString()}}});
    if (cast.type() != QDBusMessage::ReplyMessage) {
        *error = QStringLiteral("ScreenCast.CreateSession: ") + cast.errorMessage();
        return false;
    }
    const QString castPath = cast.arguments().value(0).value<QDBusObjectPath>().path();
    QString streams[2];
    for (int i = 0; i < 2; ++i) {
        const QDBusMessage recorded =
            Call(castPath, sc + QStringLiteral(".Session"), QStringLiteral("RecordMonitor"),
                 {connectors.at(i),
                  QVariantMap{{QStringLiteral("cursor-mode"), QVariant::fromValue(0U)}}},
                 sc);
        if (recorded.type() != QDBusMessage::ReplyMessage) {
            *error = QStringLiteral("RecordMonitor: ") + recorded.errorMessage();
            return false;
        }
        streams[i] = recorded.arguments().value(0).value<QDBusObjectPath>().path();
        QDBusConnection(busName_).connect(QString(), streams[i], sc + QStringLiteral(".Stream"),
                                          QStringLiteral("PipeWireStreamAdded"), this,
                                          i == 0 ? SLOT(StreamAdded(uint))
                                                 : SLOT(SecondStreamAdded(uint)));
    }
    node_ = 0;
    secondNode_ = 0;
    const QDBusMessage started =
        Call(rdSession_, rd + QStringLiteral(".Session"), QStringLiteral("Start"), {}, rd);
    if (started.type() != QDBusMessage::ReplyMessage
        || !WaitFor([this] { return node_ != 0 && secondNode_ != 0; }, 20000)) {
        *error = QStringLiteral("the screencast streams did not start");
        return false;
    }
    firstNode_ = node_;
    firstStream_ = streams[0];
    secondStream_ = streams[1];
    return Key(kShift, true) && Key(kShift, false);
}

QImage TestE2EMutter::ShotOf(uint node)
{
    const uint shown = node_;
    node_ = node;
    const QImage s = Shot();
    node_ = shown;
    return s;
}

bool TestE2EMutter::StartProgramInPlace(uint shownOn)
{
    app_ = std::make_unique<QProcess>();
    session_->PrepareWaylandClient(*app_, QStringLiteral(QUILLMERE_PATH));
    app_->start();
    // The start view shows the bare workspace in the middle of the screen.
    return app_->waitForStarted(10000)
           && WaitUntilStill([this, shownOn] { return ShotOf(shownOn); }, 30000, 100,
                             [](const QImage &s) { return s.pixel(640, 400) == kWorkspaceBg; });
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
    cleanup();
    StopDesktop();
    // The next test meets mutter as its own start makes it.
    const auto restore = qScopeGuard([this] {
        cleanup();
        StopDesktop();
        scale_ = 0;
    });
    QString error;
    QVERIFY2(StartTwoMonitors(&error), qPrintable(error));
    // The pointer moves within the monitor whose stream it is given.
    stream_ = second ? secondStream_ : firstStream_;
    QVERIFY(MoveTo(kRest));
    const uint there = second ? secondNode_ : firstNode_;
    const uint elsewhere = second ? firstNode_ : secondNode_;

    QVERIFY2(StartProgramInPlace(there),
             "the program did not show on the monitor with the pointer");
    const QImage s = ShotOf(there);
    QVERIFY2(!s.isNull(), "screenshot failed");
    const QString black = BlackEdge(s);
    QVERIFY2(black.isEmpty(), qPrintable(black));
    const QImage other = ShotOf(elsewhere);
    QVERIFY2(!other.isNull(), "screenshot failed");
    QVERIFY2(other.pixel(640, 400) != kWorkspaceBg, "the program shows on the other monitor too");

    // The window has the keyboard from the start: Esc with no click or pointer move first.
    QVERIFY(Key(kEscape, true));
    QVERIFY(Key(kEscape, false));
    E2E_VERIFY_ENDS_ON_ESC(*app_);
}

QTEST_GUILESS_MAIN(TestE2EMutter)
#include "tst_e2e_mutter.moc"
