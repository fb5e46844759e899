// End-to-end tests on native Wayland: the real program as a client of its own headless sway,
// driven through wayvnc's virtual pointer and keyboard (and a virtual pointer for sub-pixel
// positions) and judged from grim screenshots; swaydriver.h does all of that.
#include <QFileInfo>
#include <QImage>
#include <QJsonObject>
#include <QtTest>

#include "scenarios.h"
#include "screenshots.h"
#include "swaydriver.h"

using namespace e2e;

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
    void wheelAndDrag();
    void subPixelPositions_data();
    void subPixelPositions();
    void secondOutputStopsPanning();
    void opensWhereTheUserIs_data();
    void opensWhereTheUserIs();

private:
    QImage Shot() { return w_.Shot(); }

    SwayDriver w_;
};

void TestE2EWayland::initTestCase()
{
    const QString missing = SwayDriver::Missing();
    E2E_REQUIRE_TOOL(missing.isEmpty(),
                     QStringLiteral("%1 is missing; the Wayland end-to-end tests need sway, "
                                    "wayvnc, grim, setpriv (as root) and qt6-wayland")
                         .arg(missing));
    QVERIFY2(QFileInfo(QStringLiteral(QUILLMERE_PATH)).isExecutable(), QUILLMERE_PATH);
    const QString error = w_.Start();
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

void TestE2EWayland::cleanupTestCase() { w_.Stop(); }

// Each test meets one output and no program, whatever the test before it did.
void TestE2EWayland::cleanup()
{
    w_.StopProgram();
    w_.RemoveSecondOutput();
}

// ---------------------------------------------------------------------------------------

void TestE2EWayland::fullScreenAndEscQuits()
{
    QVERIFY(w_.StartProgram());
    // The program asks for full screen itself; sway would otherwise tile it.
    const QJsonObject window = w_.ProgramWindow();
    QCOMPARE(RectOf(window), QRect(0, 0, 1280, 800));
    QCOMPARE(window.value(QLatin1String("fullscreen_mode")).toInt(), 1);
    E2E_SHOT(s);
    QCOMPARE(s.size(), QSize(1280, 800));
    // No compositor black shows along the output's edges.
    const QString black = BlackEdge(s);
    QVERIFY2(black.isEmpty(), qPrintable(black));

    QVERIFY(w_.Key(SwayDriver::kEscape));
    E2E_VERIFY_ENDS_ON_ESC(w_.Program());
}

void TestE2EWayland::rightEdgePans()
{
    QVERIFY(w_.StartProgram());
    const QPoint off(1277, 400);
    QVERIFY(w_.MoveTo(off));
    E2E_SHOT(before);
    // Held on the last column until the view moves, then taken off the edge to compare.
    QVERIFY2(w_.HoldUntilMoved(QPoint(1279, 400), off, before),
             "the view did not move with the pointer on the right edge");
    E2E_SHOT(after);
    QVERIFY2(FindPan(before, after, QPoint(-1, 0), {w_.CursorArea(off)}),
             "the view did not pan left in whole 20-pixel steps");

    // One column in from the edge, nothing moves.
    QTest::qWait(1000);
    E2E_SHOT(still);
    QCOMPARE(Differences(after, still, kViewport), 0);
}

void TestE2EWayland::minimapJump()
{
    QVERIFY(w_.StartProgram());
    E2E_SHOT(before);
    const QPoint client(100, 80);
    QVERIFY(w_.ClickMinimap(client));
    QVERIFY(w_.MoveTo(kRest));
    E2E_SHOT(after);
    const QPoint offset = JumpFor(client).offset;
    QVERIFY2(
        ShowsSameDiagram(before, after, offset - kStartOffset, 300, {w_.CursorArea(kRest)}),
        qPrintable(
            QStringLiteral("the view is not at offset (%1,%2)").arg(offset.x()).arg(offset.y())));
}

void TestE2EWayland::dragIntoContainer()
{
    QVERIFY(w_.StartProgram());
    DragIntoContainerPlaces places;
    // Below the container's frame, where the arrow cannot pass for the class's greys.
    places.leaveTo = QPoint(2670, 620);
    DragIntoContainer(w_, 1, places);
}

// Two wheel notches down (wayvnc's wheel buttons, which sway sends as discrete axis steps),
// then a left drag of the bare workspace: the diagram moves by the wheel's step, then with
// the pointer.
void TestE2EWayland::wheelAndDrag()
{
    QVERIFY(w_.StartProgram());
    // The middle of the workspace, and bare workspace under the pointer there.
    QVERIFY(w_.ClickMinimap(QPoint(170, 86)));
    const QPoint bare(900, 600);
    const QList<QRect> cursor{w_.CursorArea(bare)};
    QVERIFY(w_.MoveTo(bare));
    E2E_SHOT(before);
    for (int notch = 0; notch < 2; ++notch)
        QVERIFY(w_.Press(5) && w_.Release(5));
    w_.Settle();
    E2E_SHOT(wheeled);
    QVERIFY2(ShowsSameDiagram(before, wheeled, QPoint(0, -2 * 3 * kEdgeStep), 300, cursor),
             "two notches did not move the diagram up by 120 pixels");

    QVERIFY(w_.Press(1));
    for (const QPoint step : {QPoint(-50, -30), QPoint(-180, -120), QPoint(-300, -200)})
        QVERIFY(w_.MoveTo(bare + step, 60));
    QVERIFY(w_.Release(1));
    QVERIFY(w_.MoveTo(bare));
    E2E_SHOT(dragged);
    QVERIFY2(ShowsSameDiagram(wheeled, dragged, QPoint(-300, -200), 300, cursor),
             "the diagram did not follow the drag");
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
    QVERIFY(w_.StartProgram());
    QVERIFY(w_.PointAt(off));
    E2E_SHOT(before);
    const QList<QRect> cursors = {w_.CursorArea(off.toPoint()), w_.CursorArea(position.toPoint())};
    QVERIFY(w_.PointAt(position, 0));
    if (pan.isNull()) {
        QTest::qWait(1500);
        QVERIFY(w_.PointAt(off));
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
    QVERIFY(w_.PointAt(off));
    E2E_SHOT(after);
    QVERIFY2(FindPan(before, after, pan, cursors), "the view did not pan in whole 20-pixel steps");
}

void TestE2EWayland::secondOutputStopsPanning()
{
    QVERIFY(w_.AddSecondOutput());

    QVERIFY(w_.StartProgram());
    QCOMPARE(RectOf(w_.ProgramWindow()), QRect(0, 0, 1280, 800));
    const QPoint edge(1279, 400);
    QVERIFY(w_.MoveTo(QPoint(1277, 400)));
    E2E_SHOT(before);
    // Straight from the last column onto the second output: the program no longer sees the
    // pointer, and the view must stop.
    QVERIFY2(w_.HoldUntilMoved(edge, edge, before),
             "the view did not move with the pointer on the right edge");
    QVERIFY(w_.MoveOnSecondOutput(QPoint(0, 400)));
    E2E_SHOT(left);
    QTest::qWait(1000);
    E2E_SHOT(later);
    QVERIFY2(Differences(left, later, kViewport) == 0,
             "the view kept panning with the pointer on the other output");

    // Back on the last column, the view pans again, so it had not stopped at its bound.
    // wayvnc passes on only a change of its own pointer's position, so the way back starts
    // one column in.
    QVERIFY(w_.MoveTo(edge - QPoint(1, 0), 0));
    QVERIFY2(w_.HoldUntilMoved(edge, kRest, later),
             "the view did not pan again when the pointer came back");
}

void TestE2EWayland::opensWhereTheUserIs_data()
{
    QTest::addColumn<bool>("second"); // the user is on the second output, else the first
    QTest::addColumn<QRect>("cover"); // the window's place in sway's output layout
    QTest::newRow("first output") << false << QRect(0, 0, 1280, 800);
    QTest::newRow("second output") << true << QRect(1280, 0, 1280, 800);
}

void TestE2EWayland::opensWhereTheUserIs()
{
    QFETCH(bool, second);
    QFETCH(QRect, cover);
    QVERIFY(w_.AddSecondOutput());
    // The user is there: the keyboard focus and the pointer both.
    const QString output = second ? w_.SecondOutput() : w_.FirstOutput();
    QVERIFY(w_.FocusOutput(output));
    QVERIFY(second ? w_.MoveOnSecondOutput(kRest) : w_.MoveTo(kRest));

    QVERIFY(w_.StartProgramInPlace(output));
    const QJsonObject window = w_.ProgramWindow();
    QCOMPARE(RectOf(window), cover);
    QCOMPARE(window.value(QLatin1String("fullscreen_mode")).toInt(), 1);
    const QImage s = w_.ShotOf(output);
    QVERIFY2(!s.isNull(), "screenshot failed");
    QCOMPARE(s.size(), QSize(1280, 800));
    const QString black = BlackEdge(s);
    QVERIFY2(black.isEmpty(), qPrintable(black));

    // The window has the keyboard from the start: Esc with no click or pointer move first.
    QVERIFY(w_.Key(SwayDriver::kEscape));
    E2E_VERIFY_ENDS_ON_ESC(w_.Program());
}

QTEST_GUILESS_MAIN(TestE2EWayland)
#include "tst_e2e_wayland.moc"
