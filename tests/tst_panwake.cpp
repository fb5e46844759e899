// When the pan timer ticks: the wake rules as a table, and the window feeding them.
#include "formfixture.h"
#include "pointertracker.h"
#include "rawmotion.h"
#include "wakerules.h"

namespace {
using R = TPointerWakeRules;
constexpr QSize kWindow(1280, 800);
constexpr std::int64_t kLater = R::kSettleMs + 1; // past the settling after an event

// One thing the rules hear, at a time in milliseconds.
struct Hear {
    // HearAll: from now on every pointer move is heard (raw motion); Raw: one such move.
    enum { Move, Leave, Disturb, Resize, HearAll, Raw } what;
    std::int64_t at;
    QPoint pos = {};
    QSize size = kWindow;
};
} // namespace

Q_DECLARE_METATYPE(std::vector<Hear>)

class TestPanWake : public QObject {
    Q_OBJECT
private slots:
    void rules_data();
    void rules();
    void windowFeedsRules();
    void rawMotionWakesTimer();
};

void TestPanWake::rules_data()
{
    QTest::addColumn<std::vector<Hear>>("heard");
    QTest::addColumn<std::int64_t>("askedAt");
    QTest::addColumn<int>("cadence");
    const int frame = R::tcEveryFrame, poll = R::tcSafetyPoll, woken = R::tcWhenWoken;
    const QPoint mid(640, 400);

    QTest::newRow("nothing heard yet: position unknown")
        << std::vector<Hear>{} << std::int64_t(100000) << frame;
    QTest::newRow("just moved mid-window")
        << std::vector<Hear>{{Hear::Move, 0, mid}} << std::int64_t(R::kSettleMs - 1) << frame;
    QTest::newRow("resting mid-window")
        << std::vector<Hear>{{Hear::Move, 0, mid}} << kLater << poll;
    for (const auto &[name, p] :
         {std::pair{"left column", QPoint(0, 400)}, std::pair{"right column", QPoint(1279, 400)},
          std::pair{"top row", QPoint(640, 0)}, std::pair{"bottom row", QPoint(640, 799)},
          std::pair{"corner", QPoint(1279, 799)},
          std::pair{"edge band's inner column", QPoint(1279 - R::kEdgeBand, 400)}})
        QTest::addRow("resting on the %s", name)
            << std::vector<Hear>{{Hear::Move, 0, p}} << kLater << frame;
    QTest::newRow("resting just inside the band")
        << std::vector<Hear>{{Hear::Move, 0, QPoint(1278 - R::kEdgeBand, 400)}} << kLater << poll;
    QTest::newRow("moved off the edge")
        << std::vector<Hear>{{Hear::Move, 0, QPoint(1279, 400)}, {Hear::Move, 10, mid}}
        << 10 + kLater << poll;
    QTest::newRow("left the window, just now")
        << std::vector<Hear>{{Hear::Move, 0, mid}, {Hear::Leave, 10}} << std::int64_t(20) << frame;
    QTest::newRow("outside the window: safety poll")
        << std::vector<Hear>{{Hear::Move, 0, mid}, {Hear::Leave, 10}} << 10 + kLater << poll;
    QTest::newRow("back in, on the edge")
        << std::vector<Hear>{{Hear::Leave, 0}, {Hear::Move, 5, QPoint(0, 0)}} << 5 + kLater
        << frame;
    QTest::newRow("a control moved (minimap click)")
        << std::vector<Hear>{{Hear::Move, 0, mid}, {Hear::Disturb, 1000}}
        << std::int64_t(1000 + R::kSettleMs - 1) << frame;
    QTest::newRow("settled after the control moved")
        << std::vector<Hear>{{Hear::Move, 0, mid}, {Hear::Disturb, 1000}} << 1000 + kLater << poll;
    QTest::newRow("window shrank under a resting pointer: now on its edge")
        << std::vector<Hear>{{Hear::Move, 0, QPoint(999, 400)},
                             {Hear::Resize, 500, {}, {1000, 800}}}
        << 500 + kLater << frame;
    QTest::newRow("window grew: the pointer is off the edge")
        << std::vector<Hear>{{Hear::Move, 0, QPoint(999, 400)}, {Hear::Resize, 500}} << 500 + kLater
        << poll;
    QTest::newRow("window resized, just now")
        << std::vector<Hear>{{Hear::Move, 0, mid}, {Hear::Resize, 500}} << std::int64_t(600)
        << frame;

    // Where every pointer move is heard, a tick that can change nothing waits for the next.
    QTest::newRow("every move heard, position unknown: ticks look while settling")
        << std::vector<Hear>{{Hear::HearAll, 0}} << std::int64_t(R::kSettleMs - 1) << frame;
    QTest::newRow("every move heard, position unknown, settled: no ticks")
        << std::vector<Hear>{{Hear::HearAll, 0}} << kLater << woken;
    QTest::newRow("every move heard, resting mid-window: no ticks")
        << std::vector<Hear>{{Hear::HearAll, 0}, {Hear::Move, 0, mid}} << kLater << woken;
    QTest::newRow("every move heard, outside the window: no ticks")
        << std::vector<Hear>{{Hear::HearAll, 0}, {Hear::Move, 0, mid}, {Hear::Leave, 10}}
        << 10 + kLater << woken;
    QTest::newRow("every move heard, resting on the right column")
        << std::vector<Hear>{{Hear::HearAll, 0}, {Hear::Move, 0, QPoint(1279, 400)}} << kLater
        << frame;
    QTest::newRow("raw motion outside the window: ticks look")
        << std::vector<Hear>{{Hear::HearAll, 0}, {Hear::Leave, 10}, {Hear::Raw, 1000}}
        << std::int64_t(1000 + R::kSettleMs - 1) << frame;
    QTest::newRow("raw motion settled")
        << std::vector<Hear>{{Hear::HearAll, 0}, {Hear::Leave, 10}, {Hear::Raw, 1000}}
        << 1000 + kLater << woken;
}

void TestPanWake::rules()
{
    QFETCH(std::vector<Hear>, heard);
    QFETCH(std::int64_t, askedAt);
    QFETCH(int, cadence);
    R rules;
    for (const Hear &h : heard) {
        switch (h.what) {
        case Hear::Move: rules.PointerAt(h.pos, h.size, h.at); break;
        case Hear::Leave: rules.PointerLeft(h.at); break;
        case Hear::Disturb: rules.Disturbed(h.at); break;
        case Hear::Resize: rules.WindowResized(h.size, h.at); break;
        case Hear::HearAll: rules.HearEveryMove(h.at); break;
        case Hear::Raw: rules.PointerMoved(h.at); break;
        }
    }
    QCOMPARE(int(rules.CadenceAt(askedAt)), cadence);
}

// The tracker hears the window's pointer events and control moves; the pan timer follows.
void TestPanWake::windowFeedsRules()
{
    FormFixture f;
    PointerDriver pointer(f);
    TTimer *pan = f.form->tmrPan;
    const int frame = pan->EffectivePeriod();
    const QPoint mid(f.form->width() / 2, f.form->height() / 2);

    pointer.MoveToWindow(mid);
    QCOMPARE(pan->CurrentPeriod(), frame);
    QTRY_COMPARE_WITH_TIMEOUT(pan->CurrentPeriod(), R::kSafetyPollMs, 2000);

    // The view moved without a pointer event (as a minimap jump moves it).
    f.form->pnlWorkspace->SetLeft(f.form->pnlWorkspace->Left() - 40);
    QCOMPARE(pan->CurrentPeriod(), frame);
    QTRY_COMPARE_WITH_TIMEOUT(pan->CurrentPeriod(), R::kSafetyPollMs, 2000);

    // On the right column the ticks stay at frame rate, and they pan.
    // Arriving there wakes the timer: its next tick is at most a frame away, not a poll.
    const int left = f.form->pnlWorkspace->Left();
    QCOMPARE(pan->CurrentPeriod(), R::kSafetyPollMs);
    pointer.MoveToWindow(QPoint(f.form->width() - 1, mid.y()));
    QVERIFY(pan->RemainingMs() <= frame);
    QTest::qWait(R::kSettleMs + 50);
    QCOMPARE(pan->CurrentPeriod(), frame);
    QTRY_VERIFY(f.form->pnlWorkspace->Left() < left);

    // The tick's period is only the timer's business: its interval stays as asked.
    QCOMPARE(pan->Interval(), 1);
    QVERIFY(pan->Enabled());
}

// Raw motion, as X11's XInput delivers it from anywhere on the screen, through the seam the
// listener uses: the pointer moves over another window, so the form hears nothing itself.
void TestPanWake::rawMotionWakesTimer()
{
    FormFixture f;
    TRawMotion raw;
    f.form->PointerTracker()->ListenTo(&raw);
    TTimer *pan = f.form->tmrPan;
    const int frame = pan->EffectivePeriod();
    int ticks = 0;
    const TNotifyEvent handler = pan->OnTimer;
    pan->OnTimer = [&ticks, handler](TObject *sender) {
        ++ticks;
        handler(sender);
    };
    const QPoint mid(f.form->width() / 2, f.form->height() / 2);
    const QPoint rightColumn(f.form->width() - 1, mid.y());

    // At rest: once settled, the timer waits to be woken and no tick comes.
    f.pointer = f.form->mapToGlobal(mid);
    QTRY_COMPARE_WITH_TIMEOUT(pan->RemainingMs(), -1, 2000);
    ticks = 0;
    QTest::qWait(600);
    QCOMPARE(ticks, 0);

    // Moved onto the right column: the next tick is at most a frame away, and the ticks keep
    // coming at frame rate while the view moves, long after the settling time.
    const int left = f.form->pnlWorkspace->Left();
    f.pointer = f.form->mapToGlobal(rightColumn);
    raw.Heard();
    QVERIFY(pan->RemainingMs() >= 0 && pan->RemainingMs() <= frame);
    QTRY_VERIFY_WITH_TIMEOUT(f.form->pnlWorkspace->Left() < left, 1000);
    QTest::qWait(R::kSettleMs + 100);
    QCOMPARE(pan->CurrentPeriod(), frame);
    const int later = f.form->pnlWorkspace->Left();
    QTRY_VERIFY_WITH_TIMEOUT(f.form->pnlWorkspace->Left() < later, 1000);

    // Moved off the edge: the view stops, and after settling so do the ticks.
    f.pointer = f.form->mapToGlobal(mid);
    raw.Heard();
    QTRY_COMPARE_WITH_TIMEOUT(pan->RemainingMs(), -1, 2000);
    const int stopped = f.form->pnlWorkspace->Left();
    ticks = 0;
    QTest::qWait(600);
    QCOMPARE(ticks, 0);
    QCOMPARE(f.form->pnlWorkspace->Left(), stopped);
    // Asleep, the timer is still enabled with its interval.
    QVERIFY(pan->Enabled());
    QCOMPARE(pan->Interval(), 1);
}

QTEST_MAIN(TestPanWake)
#include "tst_panwake.moc"
