// End-to-end tests on native Wayland: the real program as a client of its own headless sway,
// driven through wayvnc's virtual pointer and keyboard and judged from grim screenshots. sway
// refuses to run as root, so under root every Wayland process runs as an unprivileged user.
// Sub-pixel pointer positions come from a virtual pointer (zwlr_virtual_pointer_v1), placed
// at 1/256 pixel.
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include "processes.h"
#include "rfbclient.h"
#include "screenshots.h"
#include "session.h"
#include "waylandinput.h"

using namespace e2e;

namespace {
// Input goes through wayvnc and sway before the program sees it.
constexpr int kSettleMs = 250;
constexpr quint32 kEscape = 0xff1b;
constexpr quint8 kLeftButton = 1;
const QString kOutput = QStringLiteral("HEADLESS-1");
const QString kSecondOutput = QStringLiteral("HEADLESS-2");

quint16 FreePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// The first node of sway's tree that satisfies test, depth first.
QJsonObject FindNode(const QJsonObject &node, const std::function<bool(const QJsonObject &)> &test)
{
    if (test(node))
        return node;
    for (const char *children : {"nodes", "floating_nodes"}) {
        for (const QJsonValue &child : node.value(QLatin1String(children)).toArray()) {
            const QJsonObject found = FindNode(child.toObject(), test);
            if (!found.isEmpty())
                return found;
        }
    }
    return {};
}

// The pointer's arrow shows in grim's screenshots, drawn down and right from its tip.
QRect CursorArea(QPoint tip) { return {tip - QPoint(2, 2), QSize(32, 32)}; }

QRect RectOf(const QJsonObject &node)
{
    const QJsonObject r = node.value(QLatin1String("rect")).toObject();
    return {r.value(QLatin1String("x")).toInt(), r.value(QLatin1String("y")).toInt(),
            r.value(QLatin1String("width")).toInt(), r.value(QLatin1String("height")).toInt()};
}
} // namespace

class TestE2EWayland : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void fullScreenAndEscQuits();
    void rightEdgePans();
    void minimapJump();
    void dragIntoContainer();
    void subPixelPositions_data();
    void subPixelPositions();
    // Last: it adds an output that stays for the rest of the run.
    void secondOutputStopsPanning();

private:
    // ---- processes as the compositor's user ----
    bool Sway(const QStringList &args, QByteArray *out = nullptr);
    bool StartVnc(QProcess &vnc, RfbClient &rfb, const QString &output);
    QJsonObject ProgramWindow();

    bool StartProgram();
    void StopProgram();
    QImage Shot();

    // ---- input, in the first output's coordinates ----
    bool MoveTo(QPoint p, int settleMs = kSettleMs);
    bool Press();
    bool Release();
    bool Click(QPoint p);
    bool ClickMinimap(QPoint client) { return Click(kMiniMapClient.topLeft() + client); }
    // Holds the pointer at hold until the view differs from before, then moves it to off.
    bool HoldUntilMoved(QPoint hold, QPoint off, const QImage &before);
    // Places the pointer at a fractional position, through the virtual pointer.
    bool PointAt(QPointF p, int settleMs = kSettleMs);

    Session session_;
    QString swaySocket_;
    QProcess sway_;
    QProcess vnc_;
    QProcess vnc2_;
    RfbClient rfb_;
    RfbClient rfb2_;
    WaylandInput input_;
    uint32_t virtualPointer_ = 0;
    std::unique_ptr<QProcess> app_;
    QPoint pointer_;
    quint8 buttons_ = 0;
};

void TestE2EWayland::initTestCase()
{
    const QString missing = MissingForWaylandSession({"sway", "swaymsg", "wayvnc", "grim"});
    E2E_REQUIRE_TOOL(missing.isEmpty(),
                     QStringLiteral("%1 is missing; the Wayland end-to-end tests need sway, "
                                    "wayvnc, grim, setpriv (as root) and qt6-wayland")
                         .arg(missing));
    QVERIFY2(QFileInfo(QStringLiteral(QUILLMERE_PATH)).isExecutable(), QUILLMERE_PATH);
    const QString error = session_.Init();
    QVERIFY2(error.isEmpty(), qPrintable(error));
    if (session_.AsRoot()) {
        QVERIFY2(session_.Run(QStringLiteral("test"),
                              {QStringLiteral("-x"), QStringLiteral(QUILLMERE_PATH)}),
                 "the unprivileged user cannot run " QUILLMERE_PATH);
    }

    // Only the 1280x800 output; no bar, no wallpaper, no Xwayland, and no focus or pointer
    // moves that the tests did not ask for.
    const QString config = session_.LogPath(QStringLiteral("sway.config"));
    QVERIFY(session_.WriteFile(config, "output HEADLESS-1 resolution 1280x800 position 0 0\n"
                                       "xwayland disable\n"
                                       "default_border none\n"
                                       "focus_follows_mouse no\n"
                                       "mouse_warping none\n"));

    QProcessEnvironment swayEnv = session_.Env();
    swayEnv.insert(QStringLiteral("WLR_BACKENDS"), QStringLiteral("headless"));
    swayEnv.insert(QStringLiteral("WLR_LIBINPUT_NO_DEVICES"), QStringLiteral("1"));
    swayEnv.insert(QStringLiteral("WLR_RENDERER"), QStringLiteral("pixman"));
    session_.Prepare(sway_, QStringLiteral("sway"), {QStringLiteral("-c"), config});
    sway_.setProcessEnvironment(swayEnv);
    const QString swayLog = session_.LogPath(QStringLiteral("sway.log"));
    sway_.setStandardOutputFile(swayLog);
    sway_.setStandardErrorFile(swayLog);
    sway_.start();
    QVERIFY2(sway_.waitForStarted(5000), "sway did not start");

    // sway names its sockets itself: a free wayland-N and sway-ipc.UID.PID.sock.
    const QDir runtime(session_.RuntimeDir());
    QString display;
    QElapsedTimer t;
    t.start();
    while ((display.isEmpty() || swaySocket_.isEmpty()) && t.elapsed() < 15000) {
        QTest::qWait(100);
        QVERIFY2(sway_.state() == QProcess::Running,
                 qPrintable(QStringLiteral("sway exited at start, see ") + swayLog));
        const QStringList wayland =
            runtime.entryList({QStringLiteral("wayland-*")}, QDir::System)
                .filter(QRegularExpression(QStringLiteral("^wayland-\\d+$")));
        const QStringList ipc =
            runtime.entryList({QStringLiteral("sway-ipc.*.sock")}, QDir::System);
        display = wayland.value(0);
        swaySocket_ = ipc.isEmpty() ? QString() : runtime.filePath(ipc.first());
    }
    QVERIFY2(!display.isEmpty() && !swaySocket_.isEmpty(), "sway did not open its sockets");
    session_.Env().insert(QStringLiteral("WAYLAND_DISPLAY"), display);
    session_.Env().insert(QStringLiteral("SWAYSOCK"), swaySocket_);

    QVERIFY(StartVnc(vnc_, rfb_, kOutput));
    QCOMPARE(rfb_.FramebufferSize(), QSize(1280, 800));

    QString wlError;
    QVERIFY2(input_.Start(session_, runtime.filePath(display), &wlError), qPrintable(wlError));
    const auto manager = input_.Bind("zwlr_virtual_pointer_manager_v1", 1, &wlError);
    QVERIFY2(manager, qPrintable(wlError));
    const auto pointer = input_.NewId();
    QVERIFY(pointer);
    // create_virtual_pointer(seat: the default one, id)
    QVERIFY(input_.Request(*manager, 0, {WaylandInput::U(0), WaylandInput::U(*pointer)}));
    virtualPointer_ = *pointer;
}

void TestE2EWayland::cleanupTestCase()
{
    StopProgram();
    Stop(vnc2_);
    Stop(vnc_);
    Stop(sway_);
}

void TestE2EWayland::cleanup()
{
    // A failed drag may leave the button held; the next program must not see it.
    if (buttons_ != 0)
        Release();
    StopProgram();
}

bool TestE2EWayland::Sway(const QStringList &args, QByteArray *out)
{
    return session_.Run(QStringLiteral("swaymsg"),
                        QStringList{QStringLiteral("-s"), swaySocket_} + args, out);
}

bool TestE2EWayland::StartVnc(QProcess &vnc, RfbClient &rfb, const QString &output)
{
    const quint16 port = FreePort();
    session_.Prepare(
        vnc, QStringLiteral("wayvnc"),
        {QStringLiteral("--output=") + output, QStringLiteral("127.0.0.1"), QString::number(port)});
    vnc.setStandardOutputFile(QProcess::nullDevice());
    vnc.setStandardErrorFile(session_.LogPath(QStringLiteral("wayvnc-%1.log").arg(output)));
    vnc.start();
    if (!vnc.waitForStarted(5000))
        return false;
    QString error;
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 15000 && vnc.state() == QProcess::Running) {
        if (rfb.Connect(port, &error))
            return true;
        QTest::qWait(100);
    }
    qWarning("wayvnc on %s: %s", qPrintable(output), qPrintable(error));
    return false;
}

QJsonObject TestE2EWayland::ProgramWindow()
{
    QByteArray tree;
    if (!app_ || !Sway({QStringLiteral("-t"), QStringLiteral("get_tree")}, &tree))
        return {};
    // Under setpriv the program keeps the pid QProcess started, as setpriv execs it.
    const qint64 pid = app_->processId();
    return FindNode(QJsonDocument::fromJson(tree).object(), [pid](const QJsonObject &n) {
        return n.value(QLatin1String("pid")).toInteger() == pid;
    });
}

bool TestE2EWayland::StartProgram()
{
    app_ = std::make_unique<QProcess>();
    return session_.StartProgram(
        *app_, [this](QPoint p, bool settle) { return settle ? MoveTo(p) : MoveTo(p, 0); },
        [this] { return Shot(); }, [this] { return !ProgramWindow().isEmpty(); });
}

void TestE2EWayland::StopProgram()
{
    if (!app_)
        return;
    Stop(*app_);
    app_.reset();
}

QImage TestE2EWayland::Shot()
{
    QByteArray png;
    if (!session_.Run(QStringLiteral("grim"), {QStringLiteral("-o"), kOutput, QStringLiteral("-")},
                      &png))
        return {};
    return QImage::fromData(png, "PNG").convertToFormat(QImage::Format_RGB32);
}

bool TestE2EWayland::MoveTo(QPoint p, int settleMs)
{
    pointer_ = p;
    const bool ok = rfb_.Pointer(p, buttons_);
    QTest::qWait(settleMs);
    return ok;
}

bool TestE2EWayland::Press()
{
    buttons_ = kLeftButton;
    return MoveTo(pointer_);
}

bool TestE2EWayland::Release()
{
    buttons_ = 0;
    return MoveTo(pointer_);
}

bool TestE2EWayland::Click(QPoint p) { return MoveTo(p) && Press() && Release(); }

bool TestE2EWayland::HoldUntilMoved(QPoint hold, QPoint off, const QImage &before)
{
    const QList<QRect> cursors = {kMiniMap, CursorArea(pointer_), CursorArea(hold)};
    if (!MoveTo(hold, 0))
        return false;
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 10000) {
        QTest::qWait(100);
        const QImage s = Shot();
        if (!s.isNull() && Differences(before, s, kViewport, cursors) > 0)
            return MoveTo(off);
    }
    MoveTo(off);
    return false;
}

bool TestE2EWayland::PointAt(QPointF p, int settleMs)
{
    // motion_absolute(time, x, y, x_extent, y_extent) over the output layout, then frame.
    constexpr uint16_t kMotionAbsolute = 1;
    constexpr uint16_t kFrame = 4;
    constexpr uint32_t kSubPixels = 256;
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    const auto time = WaylandInput::U(static_cast<uint32_t>(clock.elapsed()));
    const bool ok =
        input_.Request(virtualPointer_, kMotionAbsolute,
                       {time,
                        WaylandInput::U(static_cast<uint32_t>(std::lround(p.x() * kSubPixels))),
                        WaylandInput::U(static_cast<uint32_t>(std::lround(p.y() * kSubPixels))),
                        WaylandInput::U(1280 * kSubPixels), WaylandInput::U(800 * kSubPixels)})
        && input_.Request(virtualPointer_, kFrame);
    QTest::qWait(settleMs);
    return ok;
}

// ---------------------------------------------------------------------------------------

void TestE2EWayland::fullScreenAndEscQuits()
{
    QVERIFY(StartProgram());
    // The program asks for full screen itself; sway would otherwise tile it.
    const QJsonObject window = ProgramWindow();
    QCOMPARE(RectOf(window), QRect(0, 0, 1280, 800));
    QCOMPARE(window.value(QLatin1String("fullscreen_mode")).toInt(), 1);
    E2E_SHOT(s);
    QCOMPARE(s.size(), QSize(1280, 800));
    // No compositor black shows along the output's edges.
    const QString black = BlackEdge(s);
    QVERIFY2(black.isEmpty(), qPrintable(black));

    QVERIFY(rfb_.Key(kEscape, true));
    QVERIFY(rfb_.Key(kEscape, false));
    E2E_VERIFY_ENDS_ON_ESC(*app_);
}

void TestE2EWayland::rightEdgePans()
{
    QVERIFY(StartProgram());
    const QPoint off(1277, 400);
    QVERIFY(MoveTo(off));
    E2E_SHOT(before);
    // Held on the last column until the view moves, then taken off the edge to compare.
    QVERIFY2(HoldUntilMoved(QPoint(1279, 400), off, before),
             "the view did not move with the pointer on the right edge");
    E2E_SHOT(after);
    QVERIFY2(FindPan(before, after, QPoint(-1, 0), {CursorArea(off)}),
             "the view did not pan left in whole 20-pixel steps");

    // One column in from the edge, nothing moves.
    QTest::qWait(1000);
    E2E_SHOT(still);
    QCOMPARE(Differences(after, still, kViewport), 0);
}

void TestE2EWayland::minimapJump()
{
    QVERIFY(StartProgram());
    E2E_SHOT(before);
    const QPoint client(100, 80);
    QVERIFY(ClickMinimap(client));
    QVERIFY(MoveTo(kRest));
    E2E_SHOT(after);
    const QPoint offset = JumpFor(client).offset;
    QVERIFY2(
        ShowsSameDiagram(before, after, offset - kStartOffset, 300, {CursorArea(kRest)}),
        qPrintable(
            QStringLiteral("the view is not at offset (%1,%2)").arg(offset.x()).arg(offset.y())));
}

void TestE2EWayland::dragIntoContainer()
{
    QVERIFY(StartProgram());
    // Jump near the container, then pan right until the view stops at its bound.
    QVERIFY(ClickMinimap(kZoomJump));
    QVERIFY(MoveTo(kRest));
    const QPoint o = DragViewOffset();
    QVERIFY(MoveTo(QPoint(1279, 400), 300));
    QVERIFY2(WaitUntilStill([this] { return Shot(); }, 10000, 300),
             "the view kept moving at the right edge");

    const QRect container = Screen(kContainer, o);
    const QRect cls = Screen(kDraggable, o);
    const QPoint away = Screen(kBelowContainer, o);
    QVERIFY(MoveTo(away));
    E2E_SHOT(start);
    QVERIFY2(CountNear(start, container, kPinGrey, 4) >= 500, "the container is not empty");
    QCOMPARE(CountNear(start, container, kConnectedGreen, 4), 0);

    // Drag the class's centre onto the container's in steps of at most 20 pixels.
    const QPoint from = cls.center();
    const QPoint to = Screen(kDropPoint, o);
    QVERIFY(MoveTo(from));
    QVERIFY(Press());
    for (const QPoint p : DragPath(from, to))
        QVERIFY(MoveTo(p, 60));
    QTest::qWait(kSettleMs);
    E2E_SHOT(connected);
    QVERIFY2(CountNear(connected, container, kConnectedGreen, 4) >= 800,
             "the container did not switch to its connected look");
    QCOMPARE(CountNear(connected, cls, kWorkspaceBg, 0), cls.width() * cls.height());

    // Leaving the connected class removes it; the pointer goes below the frame, where its
    // arrow cannot pass for the class's greys.
    QVERIFY(Release());
    QVERIFY(MoveTo(Screen(QPoint(2670, 620), o)));
    E2E_SHOT(gone);
    const QRect group = Screen(kContainerGroup, o);
    QCOMPARE(CountNear(gone, group, kPinGrey, 2) + CountNear(gone, group, kPinLight, 2), 0);
    QVERIFY(CountNear(gone, container, kConnectedGreen, 4) >= 800);
}

void TestE2EWayland::subPixelPositions_data()
{
    QTest::addColumn<QPointF>("position");
    QTest::addColumn<QPointF>("off"); // where the pointer rests before and after
    QTest::addColumn<QPoint>("pan");  // the way the view moves; none when null
    // The pixel that holds the pointer decides: 1279.5 lies in the last column, 1278.99 in
    // the one before it.
    QTest::newRow("x 1279.5 pans right")
        << QPointF(1279.5, 400) << QPointF(1276, 400) << QPoint(-1, 0);
    QTest::newRow("x 1279.99 pans right")
        << QPointF(1279.99, 400) << QPointF(1276, 400) << QPoint(-1, 0);
    QTest::newRow("y 799.5 pans down") << QPointF(640, 799.5) << QPointF(640, 796) << QPoint(0, -1);
    QTest::newRow("x 1278.99 does not pan")
        << QPointF(1278.99, 400) << QPointF(1276, 400) << QPoint();
}

void TestE2EWayland::subPixelPositions()
{
    QFETCH(QPointF, position);
    QFETCH(QPointF, off);
    QFETCH(QPoint, pan);
    QVERIFY(StartProgram());
    QVERIFY(PointAt(off));
    E2E_SHOT(before);
    const QList<QRect> cursors = {CursorArea(off.toPoint()), CursorArea(position.toPoint())};
    QVERIFY(PointAt(position, 0));
    if (pan.isNull()) {
        QTest::qWait(1500);
        QVERIFY(PointAt(off));
        E2E_SHOT(after);
        QVERIFY2(Differences(before, after, kViewport, cursors + QList<QRect>{kMiniMap}) == 0,
                 "the view moved with the pointer one pixel in from the edge");
        return;
    }
    QVERIFY2(WaitFor(
                 [&] {
                     const QImage s = Shot();
                     return !s.isNull()
                            && Differences(before, s, kViewport, cursors + QList<QRect>{kMiniMap})
                                   > 0;
                 },
                 10000),
             "the view did not move with the pointer on the edge's last pixel");
    QVERIFY(PointAt(off));
    E2E_SHOT(after);
    QVERIFY2(FindPan(before, after, pan, cursors), "the view did not pan in whole 20-pixel steps");
}

void TestE2EWayland::secondOutputStopsPanning()
{
    QVERIFY(Sway({QStringLiteral("create_output")}));
    QVERIFY(Sway({QStringLiteral("output"), kSecondOutput, QStringLiteral("resolution"),
                  QStringLiteral("1280x800"), QStringLiteral("position"), QStringLiteral("1280"),
                  QStringLiteral("0")}));
    QVERIFY(Sway({QStringLiteral("focus"), QStringLiteral("output"), kOutput}));
    // The first wayvnc's pointer reaches only its own output; a second one moves the seat's
    // pointer onto the new output.
    QVERIFY(StartVnc(vnc2_, rfb2_, kSecondOutput));

    QVERIFY(StartProgram());
    QCOMPARE(RectOf(ProgramWindow()), QRect(0, 0, 1280, 800));
    const QPoint edge(1279, 400);
    QVERIFY(MoveTo(QPoint(1277, 400)));
    E2E_SHOT(before);
    // Straight from the last column onto the second output: the program no longer sees the
    // pointer, and the view must stop.
    QVERIFY2(HoldUntilMoved(edge, edge, before),
             "the view did not move with the pointer on the right edge");
    QVERIFY(rfb2_.Pointer(QPoint(0, 400), 0));
    QTest::qWait(kSettleMs);
    E2E_SHOT(left);
    QTest::qWait(1000);
    E2E_SHOT(later);
    QVERIFY2(Differences(left, later, kViewport) == 0,
             "the view kept panning with the pointer on the other output");

    // Back on the last column, the view pans again, so it had not stopped at its bound.
    // wayvnc passes on only a change of its own pointer's position, so the way back starts
    // one column in.
    QVERIFY(MoveTo(edge - QPoint(1, 0), 0));
    QVERIFY2(HoldUntilMoved(edge, kRest, later),
             "the view did not pan again when the pointer came back");
}

QTEST_GUILESS_MAIN(TestE2EWayland)
#include "tst_e2e_wayland.moc"
