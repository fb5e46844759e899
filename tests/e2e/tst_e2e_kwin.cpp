// End-to-end tests on KDE's compositor: the real program as a Wayland client of a headless
// kwin_wayland at scale 2 (a 1280x800 logical screen of 2560x1600 device pixels). Input goes
// through KWin's fake-input protocol (quillmere-wlinput, run as the compositor's user);
// screenshots come from KWin's ScreenShot2 D-Bus interface. KWin stops a pointer pushed
// against the right edge at x = 1279.0.
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QtTest>

#include <memory>

#include "kwindriver.h"
#include "processes.h"
#include "screenshots.h"

using namespace e2e;

namespace {
constexpr int kSettleMs = KwinDriver::kSettle;
constexpr uint32_t kEscapeKey = KwinDriver::kEscapeKey;
} // namespace

class TestE2EKwin : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void edgesPanAtScale2_data();
    void edgesPanAtScale2();
    void escQuitsAtScale2();
    // A KWin of its own with two outputs at scale 1.
    void opensWhereTheUserIs_data();
    void opensWhereTheUserIs();

private:
    // The cases' own words for the driver's input and screenshots.
    bool StartProgram()
    {
        app_ = std::make_unique<QProcess>();
        return k_.StartProgram(*app_);
    }
    QImage Shot() { return k_.Shot(); }
    bool MoveTo(QPointF p, int settleMs = kSettleMs) { return k_.MoveTo(p, settleMs); }
    bool Push(QPoint direction) { return k_.Push(direction); }
    bool PushFor(QPoint off, QPoint direction, int holdMs)
    {
        return k_.PushFor(off, direction, holdMs);
    }
    bool Key(uint32_t key, bool pressed) { return k_.Key(key, pressed); }

    KwinDriver k_;
    std::unique_ptr<QProcess> app_;

    // ---- a second KWin, with two 1280x800 outputs side by side at scale 1 ----
    bool StartTwoOutputs(QString *error);
    void StopTwoOutputs();
    bool TwoMoveTo(QPointF p);
    bool TwoKey(uint32_t key, bool pressed);
    // The output the pointer is on.
    QImage TwoShot();
    std::unique_ptr<Session> twoSession_;
    QProcess twoBus_;
    QProcess twoKwin_;
    QString twoBusName_;
    std::unique_ptr<WaylandInput> twoInput_;
    uint32_t twoFakeInput_ = 0;
};

void TestE2EKwin::initTestCase()
{
    const QString needs = QStringLiteral("%1 is missing; the KDE end-to-end tests need "
                                         "kwin_wayland, dbus-daemon, setpriv (as root) and "
                                         "qt6-wayland");
    const QString missing = KwinDriver::Missing();
    E2E_REQUIRE_TOOL(missing.isEmpty(), needs.arg(missing));
    QVERIFY2(QFileInfo(QStringLiteral(QUILLMERE_PATH)).isExecutable(), QUILLMERE_PATH);
    const QString error = k_.Start();
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

// KWin stays for the run; each test meets a program of its own, fresh from its start.
void TestE2EKwin::init() { QVERIFY(StartProgram()); }

void TestE2EKwin::cleanup()
{
    if (app_)
        k_.StopProgram(*app_);
    app_.reset();
}

void TestE2EKwin::cleanupTestCase() { k_.Stop(); }

// ---------------------------------------------------------------------------------------

void TestE2EKwin::edgesPanAtScale2_data() { AddEdgeRows(); }

void TestE2EKwin::edgesPanAtScale2()
{
    QFETCH(QPoint, direction);
    QFETCH(QPoint, off);
    QVERIFY(app_);
    QVERIFY(MoveTo(off));
    E2E_SHOT(before);
    QCOMPARE(before.size(), QSize(1280, 800));
    const QImage after = PushUntilMoved(
        [this, off, direction](int holdMs) { return PushFor(off, direction, holdMs); },
        [this] { return Shot(); }, before);
    QVERIFY2(!after.isNull(), "input or screenshot failed");
    QVERIFY2(FindPan(before, after, -direction),
             "the view did not pan in whole 20-pixel steps with the pointer pushed against the "
             "edge");
}

void TestE2EKwin::escQuitsAtScale2()
{
    QVERIFY(app_);
    QVERIFY(Key(kEscapeKey, true));
    QVERIFY(Key(kEscapeKey, false));
    E2E_VERIFY_ENDS_ON_ESC(*app_);
}

bool TestE2EKwin::StartTwoOutputs(QString *error)
{
    twoSession_ = std::make_unique<Session>();
    *error = twoSession_->Init();
    if (!error->isEmpty())
        return false;
    const QString address = twoSession_->StartBus(twoBus_);
    if (address.isEmpty()) {
        *error = QStringLiteral("the session bus did not start");
        return false;
    }
    const QString kwin = twoSession_->RuntimePath(QStringLiteral("kwin_wayland"));
    if (!QFile::copy(QStandardPaths::findExecutable(QStringLiteral("kwin_wayland")), kwin)
        || !QFile::setPermissions(kwin, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                            | QFileDevice::ExeOwner | QFileDevice::ReadOther
                                            | QFileDevice::ExeOther)) {
        *error = QStringLiteral("cannot copy kwin_wayland");
        return false;
    }
    QProcessEnvironment env = twoSession_->Env();
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.insert(QStringLiteral("KWIN_WAYLAND_NO_PERMISSION_CHECKS"), QStringLiteral("1"));
    env.insert(QStringLiteral("KWIN_SCREENSHOT_NO_PERMISSION_CHECKS"), QStringLiteral("1"));
    if (!twoSession_->Start(twoKwin_, kwin,
                            {QStringLiteral("--virtual"), QStringLiteral("--width"),
                             QStringLiteral("1280"), QStringLiteral("--height"),
                             QStringLiteral("800"), QStringLiteral("--output-count"),
                             QStringLiteral("2"), QStringLiteral("--socket"), kDisplay},
                            env)) {
        *error = QStringLiteral("kwin_wayland did not start");
        return false;
    }
    twoSession_->Env().insert(QStringLiteral("WAYLAND_DISPLAY"), kDisplay);
    twoBusName_ = QStringLiteral("kwin-two");
    QDBusConnection bus = QDBusConnection::connectToBus(address, twoBusName_);
    if (!WaitFor(
            [&] {
                return QFileInfo::exists(twoSession_->RuntimePath(kDisplay))
                       && bus.interface()->isServiceRegistered(QStringLiteral("org.kde.KWin"));
            },
            60000, [this] { return twoKwin_.state() == QProcess::Running; })) {
        *error = QStringLiteral("kwin_wayland did not come up, see ")
                 + twoSession_->LogPath(QStringLiteral("kwin_wayland.log"));
        return false;
    }
    twoInput_ = std::make_unique<WaylandInput>();
    if (!twoInput_->Start(*twoSession_, twoSession_->RuntimePath(kDisplay), error))
        return false;
    std::optional<uint32_t> fake;
    WaitFor(
        [&] { return (fake = twoInput_->Bind("org_kde_kwin_fake_input", 4, error)).has_value(); },
        20000);
    if (!fake)
        return false;
    twoFakeInput_ = *fake;
    return twoInput_->Request(
        twoFakeInput_, kAuthenticate,
        {WaylandInput::S("quillmere-tests"), WaylandInput::S("end-to-end-tests")});
}

void TestE2EKwin::StopTwoOutputs()
{
    twoInput_.reset();
    if (!twoBusName_.isEmpty())
        QDBusConnection::disconnectFromBus(twoBusName_);
    twoBusName_.clear();
    Stop(twoKwin_);
    Stop(twoBus_);
    twoSession_.reset();
}

bool TestE2EKwin::TwoMoveTo(QPointF p)
{
    const bool ok = twoInput_->Request(twoFakeInput_, kPointerMotionAbsolute,
                                       {WaylandInput::F(p.x()), WaylandInput::F(p.y())});
    QTest::qWait(kSettleMs);
    return ok;
}

bool TestE2EKwin::TwoKey(uint32_t key, bool pressed)
{
    return twoInput_->Request(twoFakeInput_, kKeyboardKey,
                              {WaylandInput::U(key), WaylandInput::U(pressed ? 1 : 0)});
}

QImage TestE2EKwin::TwoShot()
{
    const QString first = busName_;
    busName_ = twoBusName_;
    const QImage s = Shot();
    busName_ = first;
    return s;
}

void TestE2EKwin::opensWhereTheUserIs_data()
{
    QTest::addColumn<QPoint>("pointer"); // in the layout of both outputs, the first on the left
    QTest::newRow("first output") << kRest;
    QTest::newRow("second output") << kRest + QPoint(1280, 0);
}

void TestE2EKwin::opensWhereTheUserIs()
{
    QFETCH(QPoint, pointer);
    cleanup();
    const auto stop = qScopeGuard([this] {
        cleanup();
        StopTwoOutputs();
    });
    QString error;
    QVERIFY2(StartTwoOutputs(&error), qPrintable(error));
    QVERIFY(TwoMoveTo(pointer));

    app_ = std::make_unique<QProcess>();
    twoSession_->PrepareWaylandClient(*app_, QStringLiteral(QUILLMERE_PATH));
    app_->start();
    QVERIFY(app_->waitForStarted(10000));
    // KWin's active screen is the one with the pointer.
    // The start view shows the bare workspace in the middle of the screen.
    QVERIFY2(WaitUntilStill([this] { return TwoShot(); }, 30000, 100,
                            [](const QImage &s) { return s.pixel(640, 400) == kWorkspaceBg; }),
             "the program did not show on the output with the pointer");
    const QImage s = TwoShot();
    QVERIFY2(!s.isNull(), "screenshot failed");
    QCOMPARE(s.size(), QSize(1280, 800));
    const QString black = BlackEdge(s);
    QVERIFY2(black.isEmpty(), qPrintable(black));

    // The window has the keyboard from the start: Esc with no click or pointer move first.
    QVERIFY(TwoKey(kEscapeKey, true));
    QVERIFY(TwoKey(kEscapeKey, false));
    E2E_VERIFY_ENDS_ON_ESC(*app_);
}

QTEST_GUILESS_MAIN(TestE2EKwin)
#include "tst_e2e_kwin.moc"
