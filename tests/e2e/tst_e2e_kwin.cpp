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

// KWin stays for the run; each test meets a program of its own, fresh from its start. The
// two-output test starts a KWin and the program of its own.
void TestE2EKwin::init()
{
    if (QByteArray(QTest::currentTestFunction()) != "opensWhereTheUserIs")
        QVERIFY(StartProgram());
}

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

void TestE2EKwin::opensWhereTheUserIs_data()
{
    QTest::addColumn<QPoint>("pointer"); // in the layout of both outputs, the first on the left
    QTest::newRow("first output") << kRest;
    QTest::newRow("second output") << kRest + QPoint(1280, 0);
}

void TestE2EKwin::opensWhereTheUserIs()
{
    QFETCH(QPoint, pointer);
    // A KWin of its own with two 1280x800 outputs side by side at scale 1; the next test gets
    // the one KWin at scale 2 back.
    cleanup();
    const auto restore = qScopeGuard([this] {
        cleanup();
        const QString error = k_.Start();
        if (!error.isEmpty())
            qWarning("KWin at scale 2 did not start again: %s", qPrintable(error));
    });
    const QString error = k_.Start(2, 1);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY(MoveTo(pointer));

    app_ = std::make_unique<QProcess>();
    QVERIFY(k_.StartProgramAnywhere(*app_));
    // KWin's active screen, which the screenshot shows, is the one with the pointer. The start
    // view shows the bare workspace in the middle of the screen.
    QVERIFY2(WaitUntilStill(
                 [this] { return Shot(); }, 30000, 100,
                 [](const QImage &s) { return !s.isNull() && s.pixel(640, 400) == kWorkspaceBg; }),
             "the program did not show on the output with the pointer");
    const QImage s = Shot();
    QVERIFY2(!s.isNull(), "screenshot failed");
    QCOMPARE(s.size(), QSize(1280, 800));
    const QString black = BlackEdge(s);
    QVERIFY2(black.isEmpty(), qPrintable(black));

    // The window has the keyboard from the start: Esc with no click or pointer move first.
    QVERIFY(Key(kEscapeKey, true));
    QVERIFY(Key(kEscapeKey, false));
    E2E_VERIFY_ENDS_ON_ESC(*app_);
}

QTEST_GUILESS_MAIN(TestE2EKwin)
#include "tst_e2e_kwin.moc"
