// The pressure edge on Wayland: two 1280x800 outputs side by side, the program full screen on
// the left one, on headless sway (with pointer constraints granted in its configuration) and
// on KWin. Relative motion as a mouse sends it, 8 pixels an event at 125 events a second,
// towards the edge the window shares with the right output: a push that stops there is held
// on the window's last column and pans the view as the outer edges do; a decisive push goes
// through to the other output; back on the window, the edge holds again.
#include "kwindriver.h"
#include "mutterdriver.h"
#include "screenshots.h"
#include "swaydriver.h"

#include <QElapsedTimer>
#include <QImage>
#include <QJsonObject>
#include <QtTest>

#include <functional>
#include <memory>
#include <optional>

using namespace e2e;

namespace {
constexpr int kStep = 8;
constexpr int kEventMs = 8;
const QPoint kApproach(1200, 400); // 79 pixels from the window's last column
const QPoint kHeld(1279, 400);
// Where the pointer shows on the right output once it has crossed, not held on the last column.
const QRect kBeyondCursor(24, 300, 400, 200);
const QPoint kBottomApproach(640, 720); // 79 rows from the window's bottom row

// What the test needs of a compositor with two outputs.
class Desktop {
public:
    virtual ~Desktop() = default;
    virtual QString Start() = 0;
    virtual bool StartProgram() = 0;
    virtual void Stop() = 0;
    // The left output, with the program.
    virtual QImage Shot() = 0;
    virtual bool MoveTo(QPoint p) = 0;
    virtual bool MoveBy(QPoint d) = 0;
    // Whether the pointer is on the right output; nullopt when that cannot be told.
    virtual std::optional<bool> OnSecondOutput() = 0;
    // Where the pointer shows in the left output's screenshots, if it does.
    virtual QList<QRect> CursorAreas(QPoint p) const = 0;
    virtual bool Esc() = 0;
    // Moves the keyboard focus away from the window (`away`) or back to it.
    virtual bool Focus(bool away) = 0;
    virtual QProcess &Program() = 0;
    // A tool that can be asked for only once the desktop runs, if missing.
    virtual QString MissingOnceStarted() { return {}; }
    // Moves the pointer as a device does, one event each `kEventMs`.
    bool Push(int events, QPoint d)
    {
        for (int i = 0; i < events; ++i) {
            if (!MoveBy(d))
                return false;
            QTest::qWait(kEventMs);
        }
        return true;
    }
};

class SwayDesktop : public Desktop {
public:
    QString Start() override
    {
        SwayDriver::Options options;
        options.outputs = 2;
        options.pointerConstraints = true;
        QString error = w_.Start(1.0, options);
        if (error.isEmpty() && !w_.FocusOutput(w_.FirstOutput()))
            error = QStringLiteral("sway did not focus the first output");
        return error;
    }
    bool StartProgram() override
    {
        if (!w_.StartProgram() || RectOf(w_.ProgramWindow()) != QRect(0, 0, 1280, 800))
            return false;
        // The right output as it shows without the pointer.
        empty_ = w_.ShotOf(w_.SecondOutput());
        return !empty_.isNull();
    }
    void Stop() override { w_.Stop(); }
    QImage Shot() override { return w_.Shot(); }
    bool MoveTo(QPoint p) override { return w_.MoveTo(p); }
    bool MoveBy(QPoint d) override { return w_.MoveBy(d); }
    std::optional<bool> OnSecondOutput() override
    {
        // sway draws the pointer into the output's screenshots; the arrow of a pointer held on
        // the window's last column reaches a few columns into this output.
        const QImage s = w_.ShotOf(w_.SecondOutput());
        if (s.isNull() || s.size() != empty_.size())
            return std::nullopt;
        return Differences(empty_, s, kBeyondCursor) > 0;
    }
    QList<QRect> CursorAreas(QPoint p) const override { return {SwayDriver::CursorArea(p)}; }
    bool Esc() override { return w_.Key(SwayDriver::kEscape); }
    // The focus goes to the right output's empty workspace and back.
    bool Focus(bool away) override
    {
        return w_.FocusOutput(away ? w_.SecondOutput() : w_.FirstOutput());
    }
    QProcess &Program() override { return w_.Program(); }

private:
    SwayDriver w_;
    QImage empty_;
};

class KwinDesktop : public Desktop {
public:
    QString Start() override { return k_.Start(2, 1); }
    bool StartProgram() override
    {
        app_ = std::make_unique<QProcess>();
        return k_.StartProgram(*app_);
    }
    void Stop() override
    {
        if (app_)
            k_.StopProgram(*app_);
        app_.reset();
        k_.Stop();
    }
    // KWin's screenshot shows the output with the pointer: the left one while it is held.
    QImage Shot() override { return k_.Shot(); }
    bool MoveTo(QPoint p) override { return k_.MoveTo(p); }
    bool MoveBy(QPoint d) override { return k_.MoveBy(d); }
    std::optional<bool> OnSecondOutput() override
    {
        // The right output has no window: KWin's bare black.
        const QImage s = k_.Shot();
        if (s.isNull())
            return std::nullopt;
        return CountNear(s, kViewport, kBlack, 8) > kViewport.width() * kViewport.height() / 2;
    }
    QList<QRect> CursorAreas(QPoint) const override { return {}; }
    bool Esc() override
    {
        return k_.Key(KwinDriver::kEscapeKey, true) && k_.Key(KwinDriver::kEscapeKey, false);
    }
    QProcess &Program() override { return *app_; }
    bool Focus(bool) override { return false; }

private:
    KwinDriver k_;
    std::unique_ptr<QProcess> app_;
};
// GNOME's compositor with two monitors. Its screencast draws the pointer in (the test's only
// view of where the pointer is); a screenshot takes about a tenth of a second.
class MutterDesktop : public Desktop {
public:
    QString Start() override
    {
        const QString error = m_.Start({1280, 800}, 1, 2, true);
        // Absolute positions are on the left monitor.
        m_.UseMonitor(0);
        if (const QByteArray log = qgetenv("QUILLMERE_E2E_PROTOCOL_LOG"); !log.isEmpty())
            m_.LogProgramProtocol(QString::fromLocal8Bit(log));
        return error;
    }
    bool StartProgram() override
    {
        app_ = std::make_unique<QProcess>();
        if (!m_.StartProgram(*app_))
            return false;
        empty_ = m_.ShotOf(1);
        return !empty_.isNull();
    }
    void Stop() override
    {
        if (app_)
            m_.StopProgram(*app_);
        app_.reset();
        m_.Stop();
    }
    QImage Shot() override { return m_.ShotOf(0); }
    bool MoveTo(QPoint p) override { return m_.MoveTo(p); }
    bool MoveBy(QPoint d) override { return m_.MoveBy(d); }
    std::optional<bool> OnSecondOutput() override
    {
        // As on sway: a pointer held on the last column shows a few columns of its arrow here.
        const QImage s = m_.ShotOf(1);
        if (s.isNull() || s.size() != empty_.size())
            return std::nullopt;
        return Differences(empty_, s, kBeyondCursor) > 0;
    }
    // mutter's pointer images at scale 1 are 24 px a side, placed by their hot spot (the
    // program's hand has it near the middle).
    QList<QRect> CursorAreas(QPoint p) const override
    {
        return {QRect(p - QPoint(24, 24), QSize(48, 48))};
    }
    bool Esc() override
    {
        return m_.Key(MutterDriver::kEscape, true) && m_.Key(MutterDriver::kEscape, false);
    }
    bool Focus(bool) override { return false; }
    QProcess &Program() override { return *app_; }
    QString MissingOnceStarted() override
    {
        return m_.HasPipeWireSource()
                   ? QString()
                   : QStringLiteral("GStreamer's pipewiresrc (gstreamer1.0-pipewire)");
    }

private:
    MutterDriver m_;
    std::unique_ptr<QProcess> app_;
    QImage empty_;
};
} // namespace

class TestE2EWlPressureEdge : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void pushThatStopsIsHeldAndPans_data() { Desktops(); }
    void pushThatStopsIsHeldAndPans();
    void decisivePushCrossesAndHoldsAgain_data() { Desktops(); }
    void decisivePushCrossesAndHoldsAgain();
    // sway alone lets the test take the keyboard focus away from the window.
    void inactiveWindowHoldsNothing_data()
    {
        QTest::addColumn<QString>("desktop");
        QTest::newRow("sway") << QStringLiteral("sway");
    }
    void inactiveWindowHoldsNothing();
    // mutter's confinement is not where the window is: the program gives it up.
    void displacedHoldIsNotUsed_data()
    {
        QTest::addColumn<QString>("desktop");
        QTest::newRow("mutter") << QStringLiteral("mutter");
    }
    void displacedHoldIsNotUsed();

private:
    static void Desktops()
    {
        QTest::addColumn<QString>("desktop");
        QTest::newRow("sway") << QStringLiteral("sway");
        QTest::newRow("kwin") << QStringLiteral("kwin");
    }
    // The pan steps the view made within the first half second and over `ms`, with the
    // pointer held at `at`: the sums over screenshots close enough together to find each
    // shift in whole steps.
    struct Steps {
        int early = 0;
        int all = 0;
    };
    std::optional<Steps> StepsOver(int ms, QPoint direction, QPoint at)
    {
        const QList<QRect> skip = desktop_->CursorAreas(at) + QList<QRect>{kMiniMap};
        QImage last = desktop_->Shot();
        Steps steps;
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            QTest::qWait(100);
            const QImage now = desktop_->Shot();
            if (last.isNull() || now.isNull())
                return std::nullopt;
            if (Differences(last, now, kViewport, skip) > 0) {
                const std::optional<QPoint> shift = FindPan(last, now, -direction, skip);
                if (!shift)
                    return std::nullopt;
                steps.all += qAbs(shift->x() + shift->y()) / kEdgeStep;
            }
            if (t.elapsed() < 500)
                steps.early = steps.all;
            last = now;
        }
        return steps;
    }

    std::unique_ptr<Desktop> desktop_;
};

void TestE2EWlPressureEdge::init()
{
    QFETCH(QString, desktop);
    const QString missing = desktop == QLatin1String("sway")   ? SwayDriver::Missing()
                            : desktop == QLatin1String("kwin") ? KwinDriver::Missing()
                                                               : MutterDriver::Missing();
    E2E_REQUIRE_TOOL(missing.isEmpty(),
                     QStringLiteral("%1 is missing; this test needs sway, wayvnc, grim, "
                                    "kwin_wayland, mutter, pipewire, wireplumber, gst-launch-1.0, "
                                    "dbus-daemon, setpriv (as root) and qt6-wayland")
                         .arg(missing));
    QVERIFY2(QFileInfo(QStringLiteral(QUILLMERE_PATH)).isExecutable(), QUILLMERE_PATH);
    if (desktop == QLatin1String("sway"))
        desktop_ = std::make_unique<SwayDesktop>();
    else if (desktop == QLatin1String("kwin"))
        desktop_ = std::make_unique<KwinDesktop>();
    else
        desktop_ = std::make_unique<MutterDesktop>();
    const QString error = desktop_->Start();
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const QString lacking = desktop_->MissingOnceStarted();
    E2E_REQUIRE_TOOL(lacking.isEmpty(), lacking + QStringLiteral(" is missing"));
    QVERIFY(desktop_->StartProgram());
    // The window has the pointer and the keyboard: the compositor may now grant the hold.
    QVERIFY(desktop_->MoveTo(kRest));
    QTest::qWait(500);
}

void TestE2EWlPressureEdge::cleanup()
{
    if (desktop_)
        desktop_->Stop();
    desktop_.reset();
}

void TestE2EWlPressureEdge::pushThatStopsIsHeldAndPans()
{
    // The outer edge below first, pushed the same way, for the rate to compare with.
    QVERIFY(desktop_->MoveTo(kBottomApproach));
    QVERIFY(desktop_->Push(20, {0, kStep}));
    const std::optional<Steps> outer = StepsOver(2000, {0, 1}, {640, 799});
    QVERIFY2(outer, "the view did not pan in whole steps at the bottom edge");

    // 79 pixels to the last column, 81 beyond it: less than a decisive push.
    QVERIFY(desktop_->MoveTo(kApproach));
    QVERIFY(desktop_->Push(20, {kStep, 0}));
    const std::optional<Steps> inner = StepsOver(2000, {1, 0}, kHeld);
    QVERIFY2(inner, "the view did not pan in whole steps at the edge beside the other output");
    qInfo("pan steps after the push, within about 0.5 s / 2 s: %d / %d at the edge beside the "
          "other output (its bound 94 steps away), %d / %d at the bottom edge (57 away)",
          inner->early, inner->all, outer->early, outer->all);
    const std::optional<bool> crossed = desktop_->OnSecondOutput();
    QVERIFY2(crossed.has_value(), "cannot tell where the pointer is");
    QVERIFY2(!*crossed, "the pointer crossed to the other output");
    QVERIFY2(inner->all > 0, "the held edge did not pan");
}

void TestE2EWlPressureEdge::decisivePushCrossesAndHoldsAgain()
{
    // 79 pixels to the edge, then 241 beyond: past the 100-pixel threshold.
    QVERIFY(desktop_->MoveTo(kApproach));
    QVERIFY(desktop_->Push(40, {kStep, 0}));
    QTest::qWait(300);
    std::optional<bool> crossed = desktop_->OnSecondOutput();
    QVERIFY2(crossed.has_value(), "cannot tell where the pointer is");
    QVERIFY2(*crossed, "a decisive push did not cross to the other output");

    // Back onto the window and well off the edge, then a push that stops: held again.
    QVERIFY(desktop_->Push(40, {-kStep, 0}));
    QTest::qWait(300);
    crossed = desktop_->OnSecondOutput();
    QVERIFY2(crossed.has_value() && !*crossed, "the pointer did not come back");
    QVERIFY(desktop_->Push(30, {kStep, 0}));
    QTest::qWait(300);
    crossed = desktop_->OnSecondOutput();
    QVERIFY2(crossed.has_value(), "cannot tell where the pointer is");
    QVERIFY2(!*crossed, "the edge did not hold again once the pointer was back");

    // And the program ends as it should, its hold given back on the way.
    QVERIFY(desktop_->Esc());
    E2E_VERIFY_ENDS_ON_ESC(desktop_->Program());
}

void TestE2EWlPressureEdge::inactiveWindowHoldsNothing()
{
    // Without the keyboard the window holds nothing: a push that would stop crosses (sway
    // also lifts a confinement from a window without the focus).
    QVERIFY(desktop_->Focus(true));
    QTest::qWait(500);
    QVERIFY(desktop_->MoveTo(kApproach));
    QVERIFY(desktop_->Push(20, {kStep, 0}));
    QTest::qWait(300);
    std::optional<bool> crossed = desktop_->OnSecondOutput();
    QVERIFY2(crossed.has_value(), "cannot tell where the pointer is");
    QVERIFY2(*crossed, "the inactive window held the pointer");

    // Active again, the edge holds once the pointer is back on the window: the hold given
    // up while inactive is asked for again.
    QVERIFY(desktop_->Focus(false));
    QTest::qWait(500);
    QVERIFY(desktop_->MoveTo(kApproach));
    QVERIFY(desktop_->Push(20, {kStep, 0}));
    QTest::qWait(300);
    crossed = desktop_->OnSecondOutput();
    QVERIFY2(crossed.has_value(), "cannot tell where the pointer is");
    QVERIFY2(!*crossed, "the edge did not hold once the window was active again");
}

void TestE2EWlPressureEdge::displacedHoldIsNotUsed()
{
    // mutter 43 confines the pointer to a rectangle of the window's size displaced down and
    // right by some 20-130 pixels, another amount each start: from the first start on, no
    // hold may keep the pointer from the top edge, where the view pans (after the bottom edge
    // moved the view away from its top bound).
    QVERIFY(desktop_->MoveTo(kBottomApproach));
    QVERIFY(desktop_->Push(20, {0, kStep}));
    const std::optional<Steps> down = StepsOver(1000, {0, 1}, {640, 799});
    QVERIFY2(down && down->all > 0, "the bottom edge did not pan");
    // The view may reach its top bound in a step shorter than the others, so the top edge's
    // pan is seen as any change of the view, not counted in steps.
    QVERIFY(desktop_->MoveTo({640, 79}));
    QTest::qWait(300);
    const QImage beforeUp = desktop_->Shot();
    QVERIFY(!beforeUp.isNull());
    QVERIFY(desktop_->Push(20, {0, -kStep}));
    QTest::qWait(500);
    const QImage afterUp = desktop_->Shot();
    QVERIFY(!afterUp.isNull());
    const QList<QRect> pointerUp =
        desktop_->CursorAreas({640, 79}) + desktop_->CursorAreas({640, 0}) + QList<QRect>{kMiniMap};
    QVERIFY2(Differences(beforeUp, afterUp, kViewport, pointerUp) > 0,
             "the pointer was kept from the top edge");

    // So the shared edge lets the pointer pass there: a push that stops at it crosses, and
    // the view must not pan for a pointer that is not on the window. (Held displaced, mutter
    // goes on sending the window motion past its last column while the pointer shows on the
    // other monitor, and the view would pan some 40 steps a second.)
    // Off the top edge first, and the view at rest, before the shot the crossing is
    // measured from.
    QVERIFY(desktop_->MoveTo(kApproach));
    QTest::qWait(300);
    const QImage before = desktop_->Shot();
    QVERIFY(!before.isNull());
    QVERIFY(desktop_->Push(20, {kStep, 0}));
    // A second: a pointer the program took for held would pan some 40 steps in it.
    QTest::qWait(1000);
    const std::optional<bool> crossed = desktop_->OnSecondOutput();
    QVERIFY2(crossed.has_value(), "cannot tell where the pointer is");
    QVERIFY2(*crossed, "mutter held the pointer on the window: its confinement is where the window "
                       "is now, and the program could keep it");
    const QImage after = desktop_->Shot();
    QVERIFY(!after.isNull());
    // The crossing itself may pan a few steps: the pointer passes the edge's strip on its way.
    // Up to 8 steps (0.2 s of panning) pass.
    const QList<QRect> pointer = desktop_->CursorAreas(kRest) + desktop_->CursorAreas(kApproach);
    int steps = 0;
    if (Differences(before, after, kViewport, pointer + QList<QRect>{kMiniMap}) > 0) {
        const std::optional<QPoint> shift = FindPan(before, after, {-1, 0}, pointer);
        QVERIFY2(shift, "the view changed, not by whole pan steps to the right");
        steps = -shift->x() / kEdgeStep;
    }
    QVERIFY2(steps <= 8, qPrintable(QStringLiteral("the view panned %1 steps with the pointer on "
                                                   "the other monitor")
                                        .arg(steps)));

    QVERIFY(desktop_->Esc());
    E2E_VERIFY_ENDS_ON_ESC(desktop_->Program());
}

QTEST_GUILESS_MAIN(TestE2EWlPressureEdge)
#include "tst_e2e_wlpressureedge.moc"
