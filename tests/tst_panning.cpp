// The wheel, the touchpad, a drag of the bare workspace and a finger on it move the view,
// within the bounds of edge panning, with the minimap marker following. Events go through the
// window as the platform delivers them, so they reach the control under the pointer first.
#include "formfixture.h"

#include <QPointingDevice>
#include <limits>
#include <qpa/qwindowsysteminterface.h>

namespace {
// A 1280 x 800 window: a viewport of 1280 x 786 above the status strip. The guarded steps
// from (-10, -10) stop at the first offset of their grid at or below 1280 - 3094 = -1814
// and 786 - 1800 = -1014.
constexpr QSize kWindow(1280, 800);
constexpr QPoint kStart(-10, -10);
constexpr QPoint kFar(-1830, -1030);
constexpr QPoint kMiddle(-800, -500);

const QPoint kBare(120, 400);  // the workspace inside the Iterators frame, on no control
const QPoint kLine1(270, 193); // the bottom rows of TIterator, which belong to a connector

void ShowWindowOfSize(FormFixture &f)
{
    f.SetWindowSize(kWindow);
    QTRY_COMPARE(f.form->size(), kWindow);
}

QPoint Marker(const TForm1 *form) { return {form->bvlViewer->Left(), form->bvlViewer->Top()}; }
QPoint MarkerFor(const TForm1 *form, QPoint offset)
{
    return MarkerFromOffset(offset, form->pnlMiniMap->size(), form->pnlWorkspace->size());
}

// A turn of the wheel or the touchpad at a point of the window, delivered as the platform
// delivers it: to the control under the pointer, then to its parents while none takes it.
void Wheel(FormFixture &f, QPoint windowPos, QPoint angle, QPoint pixels = {},
           Qt::KeyboardModifiers mods = {}, Qt::ScrollPhase phase = Qt::NoScrollPhase)
{
    f.pointer = f.form->mapToGlobal(windowPos);
    QWindowSystemInterface::handleWheelEvent(f.form->windowHandle(), QPointF(windowPos),
                                             QPointF(f.form->mapToGlobal(windowPos)), pixels, angle,
                                             mods, phase);
    QWindowSystemInterface::flushWindowSystemEvents();
}

// A point of the window where the bare workspace shows, found from the middle of the view
// outwards, clear of the minimap.
QPoint BareSpot(FormFixture &f)
{
    const QRect view(QPoint(0, 0), f.form->pnlBase->size());
    const QRect minimap = f.form->pnlMiniMap->geometry();
    for (int r = 0; r < 600; r += 7) {
        for (const QPoint d : {QPoint(-r, 0), QPoint(r, 0), QPoint(0, -r), QPoint(0, r)}) {
            const QPoint p = view.center() + d;
            if (view.contains(p) && !minimap.contains(p)
                && f.form->childAt(p) == f.form->pnlWorkspace)
                return p;
        }
    }
    qFatal("no bare workspace in view");
}
} // namespace

class TestPanning : public QObject {
    Q_OBJECT
private slots:
    void wheel_data();
    void wheel();
    void partialNotches_data();
    void partialNotches();
    void wheelOverControls_data();
    void wheelOverControls();
    void drag_data();
    void drag();
    void dragHoldsOffEdgePanning();
    void wheelDuringDrag();
    void dragShowsHands();
    void classDragUnchanged();
    void touch_data();
    void touch();
};

void TestPanning::wheel_data()
{
    QTest::addColumn<QPoint>("start");
    QTest::addColumn<QPoint>("angle");
    QTest::addColumn<QPoint>("pixels");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("phase");
    QTest::addColumn<QPoint>("end");
    const int none = Qt::NoModifier, shift = Qt::ShiftModifier, ctrl = Qt::ControlModifier;
    const int noPhase = Qt::NoScrollPhase;
    const QPoint m = kMiddle;
    // A notch away from the user (angle +120) moves the view up: the workspace down.
    QTest::newRow("notch down") << m << QPoint(0, -120) << QPoint() << none << noPhase
                                << m + QPoint(0, -60);
    QTest::newRow("notch up") << m << QPoint(0, 120) << QPoint() << none << noPhase
                              << m + QPoint(0, 60);
    QTest::newRow("horizontal wheel right")
        << m << QPoint(-120, 0) << QPoint() << none << noPhase << m + QPoint(-60, 0);
    QTest::newRow("horizontal wheel left")
        << m << QPoint(120, 0) << QPoint() << none << noPhase << m + QPoint(60, 0);
    QTest::newRow("Shift+notch down goes right")
        << m << QPoint(0, -120) << QPoint() << shift << noPhase << m + QPoint(-60, 0);
    QTest::newRow("Shift+notch up goes left")
        << m << QPoint(0, 120) << QPoint() << shift << noPhase << m + QPoint(60, 0);
    QTest::newRow("Shift with a horizontal wheel stays horizontal")
        << m << QPoint(-120, 0) << QPoint() << shift << noPhase << m + QPoint(-60, 0);
    QTest::newRow("two notches at once")
        << m << QPoint(0, -240) << QPoint() << none << noPhase << m + QPoint(0, -120);
    QTest::newRow("Ctrl+wheel is left alone")
        << m << QPoint(0, -120) << QPoint() << ctrl << noPhase << m;
    QTest::newRow("Ctrl+touchpad is left alone")
        << m << QPoint(0, -40) << QPoint(7, -20) << ctrl << noPhase << m;
    // The touchpad's pixels win over its angle, one to one, on both axes at once.
    QTest::newRow("touchpad pixels") << m << QPoint(-40, 25) << QPoint(-13, 7) << none
                                     << int(Qt::ScrollUpdate) << m + QPoint(-13, 7);
    QTest::newRow("touchpad momentum") << m << QPoint(0, -10) << QPoint(0, -5) << none
                                       << int(Qt::ScrollMomentum) << m + QPoint(0, -5);
    QTest::newRow("one pixel") << m << QPoint(0, 1) << QPoint(0, 1) << none << noPhase
                               << m + QPoint(0, 1);
    // The bounds: never past -10 towards the start, never past the last guarded step.
    QTest::newRow("notch up at the start")
        << kStart << QPoint(0, 120) << QPoint() << none << noPhase << kStart;
    QTest::newRow("notch left at the start")
        << kStart << QPoint(120, 0) << QPoint() << none << noPhase << kStart;
    QTest::newRow("notch up near the start stops at -10")
        << QPoint(-30, -30) << QPoint(0, 120) << QPoint() << none << noPhase << QPoint(-30, -10);
    QTest::newRow("pixels past the start corner")
        << QPoint(-15, -25) << QPoint() << QPoint(40, 40) << none << noPhase << kStart;
    QTest::newRow("notch down at the far end")
        << kFar << QPoint(0, -120) << QPoint() << none << noPhase << kFar;
    QTest::newRow("notch right at the far end")
        << kFar << QPoint(-120, 0) << QPoint() << none << noPhase << kFar;
    QTest::newRow("notch down near the far end stops at the last step")
        << QPoint(-1800, -1000) << QPoint(0, -120) << QPoint() << none << noPhase
        << QPoint(-1800, -1030);
    QTest::newRow("pixels past the far corner")
        << kFar + QPoint(5, 5) << QPoint() << QPoint(-30, -30) << none << noPhase << kFar;
    // Whatever the display server sends moves the view no further than its bounds.
    constexpr int kMax = std::numeric_limits<int>::max(), kMin = std::numeric_limits<int>::min();
    QTest::newRow("largest pixel deltas")
        << m << QPoint() << QPoint(kMin, kMax) << none << noPhase << QPoint(kFar.x(), kStart.y());
    QTest::newRow("largest angles")
        << m << QPoint(kMax, kMin) << QPoint() << none << noPhase << QPoint(kStart.x(), kFar.y());
    QTest::newRow("largest angle with Shift")
        << m << QPoint(0, kMin) << QPoint() << shift << noPhase << QPoint(kFar.x(), m.y());
    // After a minimap jump beyond the start, the wheel walks back but goes no further out.
    QTest::newRow("beyond the start, further out")
        << QPoint(200, 100) << QPoint(0, 120) << QPoint() << none << noPhase << QPoint(200, 100);
    QTest::newRow("beyond the start, back in")
        << QPoint(200, 100) << QPoint(0, -120) << QPoint() << none << noPhase << QPoint(200, 40);
}

void TestPanning::wheel()
{
    QFETCH(QPoint, start);
    QFETCH(QPoint, angle);
    QFETCH(QPoint, pixels);
    QFETCH(int, modifiers);
    QFETCH(int, phase);
    QFETCH(QPoint, end);
    FormFixture f;
    ShowWindowOfSize(f);
    f.SetOffset(start);
    Wheel(f, BareSpot(f), angle, pixels, Qt::KeyboardModifiers(modifiers), Qt::ScrollPhase(phase));
    QCOMPARE(f.Offset(), end);
    // The marker follows at once, not at the next pan tick.
    if (end != start)
        QCOMPARE(Marker(f.form), MarkerFor(f.form, end));
}

// High-resolution wheels send parts of a notch; the parts add up to the notch's step.
void TestPanning::partialNotches_data()
{
    QTest::addColumn<QList<int>>("angles");
    QTest::addColumn<int>("moved");
    QTest::newRow("four quarters of a notch") << QList<int>{-30, -30, -30, -30} << -60;
    QTest::newRow("eighth parts") << QList<int>(8, -15) << -60;
    QTest::newRow("one eighth of a degree is half a pixel") << QList<int>{-1} << 0;
    QTest::newRow("two of them make a pixel") << QList<int>{-1, -1} << -1;
    QTest::newRow("back and forth") << QList<int>{-1, 1, -1, 1} << 0;
    QTest::newRow("odd parts") << QList<int>{-7, -7, -7} << -10;
    QTest::newRow("upwards") << QList<int>{40, 40, 40, 40, 40, 40} << 120;
}

void TestPanning::partialNotches()
{
    QFETCH(QList<int>, angles);
    QFETCH(int, moved);
    FormFixture f;
    ShowWindowOfSize(f);
    f.SetOffset(kMiddle);
    for (int a : angles)
        Wheel(f, BareSpot(f), QPoint(0, a));
    QCOMPARE(f.Offset(), kMiddle + QPoint(0, moved));
}

// The wheel pans over every control of the workspace, but inside the two text boxes, which
// scroll their own text.
void TestPanning::wheelOverControls_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<bool>("pans");
    QTest::newRow("bare workspace") << "pnlWorkspace" << true;
    QTest::newRow("label") << "Label4" << true;
    QTest::newRow("class picture") << "imgClassNoGlowYellow" << true;
    QTest::newRow("connector line") << "Line1" << true;
    QTest::newRow("button") << "Button1" << true;
    QTest::newRow("description box") << "mmoComments" << false;
    QTest::newRow("code editor") << "mmoCodeWindow" << false;
}

void TestPanning::wheelOverControls()
{
    QFETCH(QString, control);
    QFETCH(bool, pans);
    FormFixture f;
    ShowWindowOfSize(f);
    auto *w = f.form->findChild<QWidget *>(control);
    QVERIFY(w);
    w->show();
    QPoint at;
    if (w == f.form->pnlWorkspace) {
        at = BareSpot(f);
    } else if (w == f.form->Line1) {
        // Its rectangle's middle lies under another connector.
        at = PointerDriver(f).WorkspaceToWindow(kLine1);
    } else {
        f.form->ScrollIntoView(w);
        at = w->mapTo(f.form, w->rect().center());
    }
    QWidget *hit = f.form->childAt(at);
    QVERIFY2(hit == w || w->isAncestorOf(hit), qPrintable(hit->objectName()));
    const QPoint before = f.Offset();
    for (int i = 0; i < 3; ++i)
        Wheel(f, at, QPoint(0, -120));
    QCOMPARE(f.Offset() != before, pans);
}

// A left or middle drag of the bare workspace carries the view one to one; nothing else does.
void TestPanning::drag_data()
{
    QTest::addColumn<QPoint>("start");
    QTest::addColumn<QPoint>("from"); // in the workspace's client area; (0, 0): bare workspace
    QTest::addColumn<int>("button");
    QTest::addColumn<QList<QPoint>>("moves"); // from the press, in window pixels
    QTest::addColumn<QPoint>("end");
    const QPoint m(-300, -300), bare;
    const int left = Qt::LeftButton, middle = Qt::MiddleButton, right = Qt::RightButton;
    QTest::newRow("left, one step")
        << m << bare << left << QList<QPoint>{{-100, -50}} << m + QPoint(-100, -50);
    QTest::newRow("left, several steps, back and forth")
        << m << bare << left << QList<QPoint>{{10, 0}, {40, 30}, {-25, 60}, {-5, 7}}
        << m + QPoint(-5, 7);
    QTest::newRow("middle") << m << bare << middle << QList<QPoint>{{70, -30}}
                            << m + QPoint(70, -30);
    QTest::newRow("right does not drag") << m << bare << right << QList<QPoint>{{70, -30}} << m;
    QTest::newRow("press and release without motion") << m << bare << left << QList<QPoint>{} << m;
    QTest::newRow("on a connector line")
        << kStart << kLine1 << left << QList<QPoint>{{-40, -20}} << kStart + QPoint(-40, -20);
    QTest::newRow("on a class picture")
        << kStart << QPoint(270, 165) << left << QList<QPoint>{{-40, -20}} << kStart;
    QTest::newRow("on a label") << kStart << QPoint(100, 60) << left << QList<QPoint>{{-40, -20}}
                                << kStart;
    // A button declines the middle button, which Qt then hands to the workspace behind it:
    // still no press on the bare workspace.
    const QPoint buttonView(-1500, -10), button(1780, 228);
    QTest::newRow("middle on a button")
        << buttonView << button << middle << QList<QPoint>{{-40, -20}, {-80, 30}} << buttonView;
    // The bounds: the content stops at them, and the grabbed point is back under the pointer
    // once the pointer returns.
    QTest::newRow("past the start")
        << QPoint(-50, -50) << bare << left << QList<QPoint>{{300, 200}} << kStart;
    QTest::newRow("past the start and back")
        << QPoint(-50, -50) << bare << left << QList<QPoint>{{300, 200}, {10, -30}}
        << QPoint(-40, -80);
    QTest::newRow("past the far end")
        << kFar + QPoint(100, 100) << bare << left << QList<QPoint>{{-400, -400}} << kFar;
}

void TestPanning::drag()
{
    QFETCH(QPoint, start);
    QFETCH(QPoint, from);
    QFETCH(int, button);
    QFETCH(QList<QPoint>, moves);
    QFETCH(QPoint, end);
    FormFixture f;
    ShowWindowOfSize(f);
    f.SetOffset(start);
    PointerDriver d(f);
    const QPoint press = from.isNull() ? BareSpot(f) : d.WorkspaceToWindow(from);
    QVERIFY(QRect(QPoint(0, 0), kWindow).contains(press));
    d.MoveToWindow(press);
    const auto b = Qt::MouseButton(button);
    d.Press(b);
    for (const QPoint &move : moves) {
        d.MoveToWindow(press + move);
        // The marker follows every step (the start offset was set without it).
        if (f.Offset() != start)
            QCOMPARE(Marker(f.form), MarkerFor(f.form, f.Offset()));
    }
    d.Release(b);
    QCOMPARE(f.Offset(), end);
    QVERIFY(!DraggingView);
}

// At the screen's edge during a drag the pointer holds the view; the edge pans again once
// the button is up.
void TestPanning::dragHoldsOffEdgePanning()
{
    FormFixture f;
    ShowWindowOfSize(f);
    // The test ticks by hand.
    f.form->tmrPan->SetEnabled(false);
    f.SetOffset(kStart);
    PointerDriver d(f);
    const QPoint press = d.WorkspaceToWindow(kBare);
    d.MoveToWindow(press);
    d.Press();
    const QPoint rightEdge(kWindow.width() - 1, press.y());
    d.MoveToWindow(rightEdge);
    const QPoint dragged = kStart + (rightEdge - press);
    QCOMPARE(f.Offset(), QPoint(std::min(dragged.x(), kStart.x()), kStart.y()));
    const QPoint held = f.Offset();
    for (int i = 0; i < 3; ++i)
        f.form->PanAtEdges();
    QCOMPARE(f.Offset(), held);
    d.Release();
    f.form->PanAtEdges();
    QCOMPARE(f.Offset(), held - QPoint(EdgeStep, 0));
}

// A notch during a drag moves the view, and the drag goes on from there instead of pulling
// it back.
void TestPanning::wheelDuringDrag()
{
    FormFixture f;
    ShowWindowOfSize(f);
    f.SetOffset(kMiddle);
    PointerDriver d(f);
    const QPoint press = BareSpot(f);
    d.MoveToWindow(press);
    d.Press();
    d.MoveToWindow(press + QPoint(-10, 0));
    Wheel(f, press + QPoint(-10, 0), QPoint(0, -120));
    QCOMPARE(f.Offset(), kMiddle + QPoint(-10, -60));
    d.MoveToWindow(press + QPoint(-30, 5));
    d.Release();
    QCOMPARE(f.Offset(), kMiddle + QPoint(-30, -55));
}

void TestPanning::dragShowsHands()
{
    FormFixture f;
    ShowWindowOfSize(f);
    TForm1 *form = f.form;
    QCOMPARE(form->pnlWorkspace->cursor().shape(), Qt::OpenHandCursor);
    // A connector line takes no pointer action: the hand shows through it.
    QCOMPARE(form->Line1->cursor().shape(), Qt::OpenHandCursor);
    for (QWidget *control : std::initializer_list<QWidget *>{
             form->Label4, form->imgClassNoGlowYellow, form->imgClassDisconnected, form->Button1})
        QVERIFY2(control->cursor().shape() == Qt::ArrowCursor, qPrintable(control->objectName()));
    QCOMPARE(form->mmoComments->viewport()->cursor().shape(), Qt::IBeamCursor);
    PointerDriver d(f);
    d.MoveTo(kBare);
    d.Press();
    QCOMPARE(form->pnlWorkspace->cursor().shape(), Qt::ClosedHandCursor);
    d.MoveTo(kBare + QPoint(-30, -30));
    d.Release();
    QCOMPARE(form->pnlWorkspace->cursor().shape(), Qt::OpenHandCursor);
    QCOMPARE(form->Label4->cursor().shape(), Qt::ArrowCursor);
}

// Dragging the interfaced class still drags the class, not the view.
void TestPanning::classDragUnchanged()
{
    FormFixture f;
    ShowWindowOfSize(f);
    const QPoint view(-2400, -200);
    f.SetOffset(view);
    PointerDriver d(f);
    d.MoveTo(QPoint(2950, 400));
    d.Press();
    d.MoveTo(QPoint(2900, 400));
    QVERIFY(DraggingClass);
    d.MoveTo(QPoint(2670, 400));
    d.Release();
    QCOMPARE(f.Offset(), view);
    QVERIFY(f.form->imgContainerFull->Visible());
    QVERIFY(!DraggingView);
}

// One finger: Qt turns an unhandled touch into the left button's press, moves and release.
void TestPanning::touch_data()
{
    QTest::addColumn<QString>("on");
    QTest::addColumn<QList<QPoint>>("moves");
    QTest::addColumn<QPoint>("moved");
    QTest::addColumn<int>("level");
    QTest::newRow("finger dragged on the bare workspace")
        << "bare" << QList<QPoint>{{-20, -10}, {-60, -45}} << QPoint(-60, -45) << 0;
    QTest::newRow("tap on the bare workspace") << "bare" << QList<QPoint>{} << QPoint() << 0;
    QTest::newRow("tap on the zoom-in button") << "Button1" << QList<QPoint>{} << QPoint() << 1;
    QTest::newRow("finger dragged off the zoom-in button")
        << "Button1" << QList<QPoint>{{0, 200}} << QPoint() << 0;
}

void TestPanning::touch()
{
    QFETCH(QString, on);
    QFETCH(QList<QPoint>, moves);
    QFETCH(QPoint, moved);
    QFETCH(int, level);
    static QPointingDevice *screen = QTest::createTouchDevice();
    FormFixture f;
    ShowWindowOfSize(f);
    QWidget *target = f.form->findChild<QWidget *>(on);
    if (target)
        f.form->ScrollIntoView(target);
    const QPoint start = f.Offset();
    const QPoint at = target ? target->mapTo(f.form, target->rect().center()) : BareSpot(f);
    QWindow *window = f.form->windowHandle();
    QTest::touchEvent(window, screen).press(0, at, window);
    for (const QPoint &move : moves)
        QTest::touchEvent(window, screen).move(0, at + move, window);
    QTest::touchEvent(window, screen)
        .release(0, at + (moves.isEmpty() ? QPoint() : moves.last()), window);
    QCoreApplication::processEvents();
    QCOMPARE(f.Offset() - start, moved);
    QCOMPARE(ZoomLevel, level);
    QVERIFY(!DraggingView);
}

QTEST_MAIN(TestPanning)
#include "tst_panning.moc"
