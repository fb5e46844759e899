// The hover highlight of the iterator class and the drag of a class into the container,
// driven through the window as a user's pointer drives them.
#include "formfixture.h"

namespace {
// These points are in the workspace's own coordinates, the ones Left() and Top() use, and not in
// the window's. They stay valid when a test pans the view with SetOffset().
const QPoint kYellow(270, 165);     // inside the TIterator class
const QPoint kYellowEdge(300, 150); // inside, near its top-right corner
const QPoint kLine1Rows(270, 193);  // the class's bottom rows, which belong to Line1
const QPoint kAway(120, 400);       // inside the Iterators frame, on no class
const QPoint kBlue(198, 480);
const QPoint kGreen(527, 540);
const QPoint kDescription(500, 150); // the description memo
const QPoint kHeading(420, 63);      // the "TIterator" heading

// Checks every control the highlight switches: three glowing images, their three plain
// counterparts, the heading and the description.
bool Lit(TForm1 *f)
{
    return f->imgClassGlowYellow->Visible() && f->imgClassGlowBlue->Visible()
           && f->imgClassGlowGreen->Visible() && !f->imgClassNoGlowYellow->Visible()
           && !f->imgClassNoGlowBlue->Visible() && !f->imgClassNoGlowGreen->Visible()
           && f->lblIterator->Visible() && f->mmoComments->Visible();
}

// Spelled out control by control and not written as !Lit(), so that a half-switched state is
// neither lit nor resting and fails either check.
bool Resting(TForm1 *f)
{
    return !f->imgClassGlowYellow->Visible() && !f->imgClassGlowBlue->Visible()
           && !f->imgClassGlowGreen->Visible() && f->imgClassNoGlowYellow->Visible()
           && f->imgClassNoGlowBlue->Visible() && f->imgClassNoGlowGreen->Visible()
           && !f->lblIterator->Visible() && !f->mmoComments->Visible();
}

// A view that shows the container demonstration inside the offscreen window.
constexpr QPoint kContainerView(-2400, -200);
QPoint ClassPos(TForm1 *f)
{
    return {f->imgClassDisconnected->Left(), f->imgClassDisconnected->Top()};
}
// The drag puts this point of the class under the pointer, so (78, 55) has to match the distance
// the form uses. At the start the class is at (2873, 346) and its centre at (2951, 401).
QPoint ClassCentre(TForm1 *f) { return ClassPos(f) + QPoint(78, 55); }
} // namespace

class TestWorkspace : public QObject {
    Q_OBJECT
private slots:
    void highlightStartsOff();
    void hoverWalk();
    void otherControlsChangeNothing();
    void descriptionKeepsTypedText();
    void viewPannedUnderRestingPointer();
    void dropBoundaries_data();
    void dropBoundaries();
    void anyButtonDrags_data();
    void anyButtonDrags();
    void pressReleaseWithoutMove();
    void releaseOutsideThenDragOn();
    void secondDragAfterConnecting();
    void containerIgnoresPointer();
};

void TestWorkspace::highlightStartsOff()
{
    FormFixture f;
    QVERIFY(Resting(f.form));
    QVERIFY(!KeepClassDetails);
}

void TestWorkspace::hoverWalk()
{
    FormFixture f;
    PointerDriver d(f);
    // One action and the state expected after it: lit for the highlight, pinned for
    // KeepClassDetails.
    struct Step {
        const char *what;
        std::function<void()> act;
        bool lit;
        bool pinned;
    };
    // The steps build on one another, so their order matters. A left click flips the pin and
    // leaves the highlight as it is; leaving the class puts the highlight out only while it is not
    // pinned. That is why an odd number of clicks survives a leave and an even number does not.
    const std::vector<Step> walk = {
        {"away", [&] { d.MoveTo(kAway); }, false, false},
        {"enter", [&] { d.MoveTo(kYellow); }, true, false},
        {"stay", [&] { d.MoveTo(kYellowEdge); }, true, false},
        {"stay again", [&] { d.MoveTo(kYellow); }, true, false},
        {"leave", [&] { d.MoveTo(kAway); }, false, false},
        {"enter", [&] { d.MoveTo(kYellow); }, true, false},
        {"click", [&] { d.Click(); }, true, true},
        {"leave pinned", [&] { d.MoveTo(kAway); }, true, true},
        {"enter pinned", [&] { d.MoveTo(kYellow); }, true, true},
        {"click releases", [&] { d.Click(); }, true, false},
        {"leave", [&] { d.MoveTo(kAway); }, false, false},
        {"enter", [&] { d.MoveTo(kYellow); }, true, false},
        {"click 1", [&] { d.Click(); }, true, true},
        {"click 2", [&] { d.Click(); }, true, false},
        {"click 3", [&] { d.Click(); }, true, true},
        {"leave after odd clicks", [&] { d.MoveTo(kAway); }, true, true},
        {"enter", [&] { d.MoveTo(kYellow); }, true, true},
        {"click 4", [&] { d.Click(); }, true, false},
        {"leave after even clicks", [&] { d.MoveTo(kAway); }, false, false},
        {"enter", [&] { d.MoveTo(kYellow); }, true, false},
        {"onto the bottom rows", [&] { d.MoveTo(kLine1Rows); }, false, false},
        {"up into the class", [&] { d.MoveTo(kYellow); }, true, false},
        {"right-button click pins nothing", [&] { d.Click(Qt::RightButton); }, true, false},
        {"leave", [&] { d.MoveTo(kAway); }, false, false},
    };
    int i = 0;
    for (const Step &s : walk) {
        s.act();
        // Several steps share a name such as "enter", so the number tells which one failed.
        const QByteArray where = QByteArray::number(i++) + " " + s.what;
        QVERIFY2(s.lit ? Lit(f.form) : Resting(f.form), where);
        QVERIFY2(KeepClassDetails == s.pinned, where);
    }
}

void TestWorkspace::otherControlsChangeNothing()
{
    FormFixture f;
    PointerDriver d(f);
    // Resting: the blue and green classes do nothing.
    for (QPoint p : {kBlue, kGreen}) {
        // Only these two are tried while resting, because the heading and the description are
        // hidden until the highlight is on.
        d.MoveTo(p);
        d.Click();
        QVERIFY(Resting(f.form));
    }
    // Pinned: nothing else touches the highlight or the pin.
    d.MoveTo(kYellow);
    d.Click();
    d.MoveTo(kAway);
    // Lit with the pointer away from the class shows that the pin is holding it, which the loop
    // below depends on.
    QVERIFY(Lit(f.form) && KeepClassDetails);
    for (QPoint p : {kBlue, kGreen, kDescription, kHeading, kAway}) {
        d.MoveTo(p);
        d.Click();
        QVERIFY(Lit(f.form));
        QVERIFY(KeepClassDetails);
    }
}

void TestWorkspace::descriptionKeepsTypedText()
{
    FormFixture f;
    f.form->ShowClassHighlight();
    // keyClicks() types at the caret, so the caret must first stand behind the last line.
    f.form->mmoComments->moveCursor(QTextCursor::End);
    QTest::keyClicks(f.form->mmoComments, " and Reset");
    f.form->HideClassHighlight();
    f.form->ShowClassHighlight();
    QCOMPARE(f.form->mmoComments->Lines().last(), QStringLiteral("  Empty and Reset"));
    // The line count shows that showing the box again neither refilled it nor added its lines a
    // second time.
    QCOMPARE(f.form->mmoComments->Lines().size(), 6);
}

void TestWorkspace::viewPannedUnderRestingPointer()
{
    FormFixture f;
    f.SetWindowSize({1216, 679});
    f.SetOffset({-250, -170}); // TIterator in the window's top-left corner
    PointerDriver d(f);
    // With the offset at (-250, -170), window point (1, 1) is workspace point (251, 171), just
    // inside the class.
    d.MoveToWindow({1, 1});
    QVERIFY(Lit(f.form));
    // The pointer rests on the screen's corner; the class slides away from under it.
    f.PointAt(BaseView, {0, 0});
    for (int i = 0; i < 5; ++i)
        f.form->tmrPanTimer(nullptr);
    // Five ticks moved the view by 100 in each direction, 20 a tick on average. The window's
    // corner now shows workspace point (150, 70), which is off the class.
    QCOMPARE(f.Offset(), QPoint(-150, -70));
    // No mouse move is sent after the pan, so the change of hover has to come through the event
    // queue, which must run before the check.
    QCoreApplication::processEvents();
    QVERIFY(Resting(f.form));
    // And back: a class moved under the resting pointer lights up.
    QCoreApplication::processEvents();
    // A second pass through the queue must not light the class again.
    QVERIFY(Resting(f.form));
    f.SetOffset({-250, -170});
    QCoreApplication::processEvents();
    QVERIFY(Lit(f.form));
}

void TestWorkspace::dropBoundaries_data()
{
    // The class's top-left corner, not the pointer. It connects for Left 2566 to 2619 and Top 318
    // to 383; a class that merely touches the limit does not. Each row varies one coordinate and
    // keeps the other well inside, at Top 350 or Left 2600.
    QTest::addColumn<QPoint>("classPos");
    QTest::addColumn<bool>("connects");
    QTest::newRow("Left 2565, touching") << QPoint(2565, 350) << false;
    QTest::newRow("Left 2566") << QPoint(2566, 350) << true;
    QTest::newRow("Left 2619") << QPoint(2619, 350) << true;
    QTest::newRow("Left 2620, touching") << QPoint(2620, 350) << false;
    QTest::newRow("Top 317, touching") << QPoint(2600, 317) << false;
    QTest::newRow("Top 318") << QPoint(2600, 318) << true;
    QTest::newRow("Top 383") << QPoint(2600, 383) << true;
    QTest::newRow("Top 384, touching") << QPoint(2600, 384) << false;
}

void TestWorkspace::dropBoundaries()
{
    QFETCH(QPoint, classPos);
    QFETCH(bool, connects);
    FormFixture f;
    f.SetOffset(kContainerView);
    PointerDriver d(f);
    d.MoveTo(ClassCentre(f.form) + QPoint(20, 10)); // grabbed off-centre
    d.Press();
    QVERIFY(DraggingClass);
    d.MoveTo(classPos + QPoint(78, 55));
    // Although it was grabbed 20 and 10 pixels off its centre, the class follows with its centre
    // under the pointer.
    QCOMPARE(ClassPos(f.form), classPos);
    QCOMPARE(f.form->imgContainerFull->Visible(), connects);
    QCOMPARE(f.form->imgContainerEmpty->Visible(), !connects);
    // Connecting happens during the move, before the button is released, and ends the drag at
    // once.
    QCOMPARE(DraggingClass, !connects);
    d.Release();
    QVERIFY(!DraggingClass);
    QVERIFY(f.form->imgClassDisconnected->Visible());
    // The first move off the class after connecting hides it for good.
    d.MoveTo(classPos + QPoint(200, 150));
    // The pointer is now off the class. One that did not connect stays where it was dropped.
    QCOMPARE(f.form->imgClassDisconnected->Visible(), !connects);
    d.MoveTo(classPos + QPoint(78, 55));
    QCOMPARE(f.form->imgClassDisconnected->Visible(), !connects);
}

void TestWorkspace::anyButtonDrags_data()
{
    QTest::addColumn<int>("button");
    QTest::newRow("left") << int(Qt::LeftButton);
    QTest::newRow("right") << int(Qt::RightButton);
    QTest::newRow("middle") << int(Qt::MiddleButton);
}

void TestWorkspace::anyButtonDrags()
{
    QFETCH(int, button);
    const auto b = Qt::MouseButton(button);
    FormFixture f;
    f.SetOffset(kContainerView);
    PointerDriver d(f);
    d.MoveTo(ClassCentre(f.form));
    d.Press(b);
    // Small steps towards the container, as a hand would move.
    QPoint p = ClassCentre(f.form);
    const QPoint target(2670, 400);
    // From (2951, 401) each step covers at most 15 pixels per axis. After 17 steps the centre is
    // at x = 2951 - 255 = 2696, so Left is 2618, below the limit of 2620, and the loop ends before
    // reaching the target.
    while (p != target && !f.form->imgContainerFull->Visible()) {
        p += QPoint(std::clamp(target.x() - p.x(), -15, 15),
                    std::clamp(target.y() - p.y(), -15, 15));
        d.MoveTo(p);
        // Holds for the connecting step too: the class takes its new place first.
        QCOMPARE(ClassCentre(f.form), p);
    }
    QVERIFY(f.form->imgContainerFull->Visible());
    d.Release(b);
    d.MoveTo(QPoint(2450, 600));
    QVERIFY(!f.form->imgClassDisconnected->Visible());
}

void TestWorkspace::pressReleaseWithoutMove()
{
    FormFixture f;
    f.SetOffset(kContainerView);
    PointerDriver d(f);
    d.MoveTo(ClassCentre(f.form) + QPoint(-30, 20));
    d.Click();
    // A press alone must not pull the class's centre under the pointer, which is why it is clicked
    // off-centre.
    QCOMPARE(ClassPos(f.form), QPoint(2873, 346));
    QVERIFY(!DraggingClass);
    // Moving over the class without a button does not drag it.
    d.MoveTo(ClassCentre(f.form) + QPoint(10, 10));
    QCOMPARE(ClassPos(f.form), QPoint(2873, 346));
}

void TestWorkspace::releaseOutsideThenDragOn()
{
    FormFixture f;
    f.SetOffset(kContainerView);
    PointerDriver d(f);
    d.MoveTo(ClassCentre(f.form));
    d.Press();
    d.MoveTo(QPoint(2500, 620));
    d.Release();
    // Left is 2500 - 78 = 2422, outside the connecting range, so the class stays where it was
    // dropped.
    QCOMPARE(ClassCentre(f.form), QPoint(2500, 620));
    QVERIFY(f.form->imgContainerEmpty->Visible());
    d.MoveTo(QPoint(2480, 600)); // still over the class: nothing happens without a button
    QCOMPARE(ClassCentre(f.form), QPoint(2500, 620));
    d.Press();
    // This puts the corner at (2592, 345), inside both ranges, so the second drag connects.
    d.MoveTo(QPoint(2670, 400));
    QVERIFY(f.form->imgContainerFull->Visible());
}

void TestWorkspace::secondDragAfterConnecting()
{
    FormFixture f;
    f.SetOffset(kContainerView);
    PointerDriver d(f);
    d.MoveTo(ClassCentre(f.form));
    d.Press();
    d.MoveTo(QPoint(2670, 400));
    QVERIFY(f.form->imgContainerFull->Visible());
    QVERIFY(!DraggingClass);
    d.MoveTo(QPoint(2680, 410)); // connected: moves no longer carry the class
    QCOMPARE(ClassCentre(f.form), QPoint(2670, 400));
    d.Release();
    QVERIFY(f.form->imgClassDisconnected->Visible());
    d.MoveTo(QPoint(2672, 402));
    // The pointer has not left the class since it connected, so the class is still visible and can
    // be picked up again.
    d.Press();
    QVERIFY(DraggingClass);
    d.MoveTo(QPoint(2900, 500));
    QCOMPARE(ClassCentre(f.form), QPoint(2900, 500));
    d.Release();
    // Dragging the class back out does not undo the connection: the container stays full, and the
    // class still vanishes once the pointer leaves it.
    QVERIFY(f.form->imgContainerFull->Visible());
    QVERIFY(f.form->imgClassDisconnected->Visible());
    d.MoveTo(QPoint(2700, 700));
    QVERIFY(!f.form->imgClassDisconnected->Visible());
    QVERIFY(f.form->imgContainerFull->Visible());
}

void TestWorkspace::containerIgnoresPointer()
{
    FormFixture f;
    f.SetOffset(kContainerView);
    PointerDriver d(f);
    // A click here, away from the class, must neither fill the container nor move the class: only
    // a drag connects them.
    d.MoveTo(QPoint(2600, 450));
    d.Click();
    QVERIFY(f.form->imgContainerEmpty->Visible());
    QVERIFY(!f.form->imgContainerFull->Visible());
    QCOMPARE(ClassPos(f.form), QPoint(2873, 346));
}

QTEST_MAIN(TestWorkspace)
#include "tst_workspace.moc"
