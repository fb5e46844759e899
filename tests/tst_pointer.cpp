// Reading the pointer: device pixels to logical pixels on every pixel ratio, fractional
// positions to the pixel that holds them, and when a Wayland compositor's last reported
// position may be trusted.
#include "formfixture.h"
#include "mouse.h"

#include <QEnterEvent>
#include <QScreen>
#include <QTest>
#include <QWindow>

class TestPointer : public QObject {
    Q_OBJECT
private slots:
    void deviceToLogical_data();
    void deviceToLogical();
    void presenceFollowsWindowEvents_data();
    void presenceFollowsWindowEvents();
    void presenceKeepsFractionalPosition();
    void edgesAtFractionalPositions_data();
    void edgesAtFractionalPositions();
};

void TestPointer::deviceToLogical_data()
{
    QTest::addColumn<int>("device");
    QTest::addColumn<int>("origin");
    QTest::addColumn<double>("ratio");
    QTest::addColumn<int>("logical");
    // A 1280-pixel-wide logical screen: its last device column must reach column 1279.
    const struct {
        double ratio;
        int deviceWidth;
    } screens[] = {{1, 1280}, {1.25, 1600}, {1.5, 1920}, {1.75, 2240}, {2, 2560}, {3, 3840}};
    for (const auto &s : screens) {
        QTest::addRow("ratio %g, first column", s.ratio) << 0 << 0 << s.ratio << 0;
        QTest::addRow("ratio %g, last column", s.ratio)
            << s.deviceWidth - 1 << 0 << s.ratio << 1279;
        QTest::addRow("ratio %g, column 1 starts", s.ratio)
            << int(std::ceil(s.ratio)) << 0 << s.ratio << 1;
        QTest::addRow("ratio %g, just before column 1", s.ratio)
            << int(std::ceil(s.ratio)) - 1 << 0 << s.ratio << 0;
    }
    QTest::newRow("ratio 2, last row of 800") << 1599 << 0 << 2.0 << 799;
    QTest::newRow("ratio 1.1, boundary 11 -> 10") << 11 << 0 << 1.1 << 10;
    QTest::newRow("ratio 1.1, 10 -> 9") << 10 << 0 << 1.1 << 9;
    // A second monitor to the right, its origin shared by device and logical coordinates.
    QTest::newRow("second screen at 1280, ratio 2, first") << 1280 << 1280 << 2.0 << 1280;
    QTest::newRow("second screen at 1280, ratio 2, last") << 1280 + 2559 << 1280 << 2.0 << 2559;
    QTest::newRow("left of origin, ratio 2") << -1 << 0 << 2.0 << -1;
}

void TestPointer::deviceToLogical()
{
    QFETCH(int, device);
    QFETCH(int, origin);
    QFETCH(double, ratio);
    QFETCH(int, logical);
    QCOMPARE(Mouse::DeviceToLogical(device, origin, ratio), logical);
    QCOMPARE(Mouse::DeviceToLogical(QPoint(device, device), QPoint(origin, origin), ratio),
             QPoint(logical, logical));
}

// A sequence of window events, and whether the last reported position is current after it.
void TestPointer::presenceFollowsWindowEvents_data()
{
    QTest::addColumn<QList<int>>("events");
    QTest::addColumn<bool>("known");
    using E = QEvent;
    QTest::newRow("nothing heard yet") << QList<int>{} << false;
    QTest::newRow("entered") << QList<int>{E::Enter} << true;
    QTest::newRow("moved over the window") << QList<int>{E::MouseMove} << true;
    QTest::newRow("left") << QList<int>{E::Enter, E::Leave} << false;
    QTest::newRow("left to a second output and came back")
        << QList<int>{E::Enter, E::Leave, E::Enter} << true;
    QTest::newRow("moved, then left") << QList<int>{E::MouseMove, E::Leave} << false;
    QTest::newRow("pressed after leaving (a grab brings it back)")
        << QList<int>{E::Leave, E::MouseButtonPress} << true;
    QTest::newRow("unrelated events change nothing")
        << QList<int>{E::Enter, E::Paint, E::Resize, E::Expose} << true;
}

void TestPointer::presenceFollowsWindowEvents()
{
    QFETCH(QList<int>, events);
    QFETCH(bool, known);
    QWindow window;
    QObject notAWindow;
    Mouse::PointerPresence presence;
    for (int type : events) {
        const QEvent e(static_cast<QEvent::Type>(type));
        presence.Observe(&window, &e);
        // Events of objects other than windows (the widgets inside) are not the window's.
        QEvent leave(QEvent::Leave);
        presence.Observe(&notAWindow, &leave);
    }
    QCOMPARE(presence.Known(), known);
}

// The position a Wayland compositor sent is kept unrounded, and only while it is current.
// Qt drops a move to the position of its last mouse event, even after a leave and an enter
// elsewhere, so an enter's position counts only until the first mouse event.
void TestPointer::presenceKeepsFractionalPosition()
{
    QWindow window;
    Mouse::PointerPresence presence;
    const auto enter = [&](QPointF at) {
        const QEnterEvent e(at, at, at);
        presence.Observe(&window, &e);
    };
    const auto move = [&](QPointF at) {
        const QMouseEvent e(QEvent::MouseMove, at, at, at, Qt::NoButton, Qt::NoButton,
                            Qt::NoModifier);
        presence.Observe(&window, &e);
    };
    const auto leave = [&] {
        const QEvent e(QEvent::Leave);
        presence.Observe(&window, &e);
    };
    enter({0.25, 3.5});
    QCOMPARE(presence.Position(), std::optional<QPointF>(QPointF(0.25, 3.5)));
    move({1279.5, 799.75});
    QCOMPARE(presence.Position(), std::optional<QPointF>(QPointF(1279.5, 799.75)));
    leave();
    QCOMPARE(presence.Position(), std::nullopt);
    // Back one column in; Qt then sends no move for the way back to 1279.5.
    enter({1278.5, 799.75});
    QCOMPARE(presence.Position(), std::optional<QPointF>(QPointF(1279.5, 799.75)));
    move({1278.5, 400});
    QCOMPARE(presence.Position(), std::optional<QPointF>(QPointF(1278.5, 400)));
}

// A pointer reported at a fractional position in a 1280x800 window is on the pixel that
// holds it: every position from 1279.0 up to but not including 1280.0 is the right column.
// Run at ratios 1, 1.5 and 2 (ctest sets QT_SCALE_FACTOR): the rule is the same at each, and
// the last device column's position, (2560 - 1) / 2 = 1279.5 at ratio 2, reaches the edge.
void TestPointer::edgesAtFractionalPositions_data()
{
    QTest::addColumn<QPointF>("at");
    QTest::addColumn<QPoint>("step"); // the offset's change in one tick
    const qreal ratio = QGuiApplication::primaryScreen()->devicePixelRatio();
    const QPoint none, right(-20, 0), left(20, 0), down(0, -20), up(0, 20);
    for (const qreal x : {1279.0, 1279.25, 1279.49, 1279.5, 1279.75, 1279.99})
        QTest::addRow("x = %g", x) << QPointF(x, 400) << right;
    QTest::newRow("x = 1280.0, outside") << QPointF(1280.0, 400) << none;
    QTest::newRow("x = 1278.99, one pixel in") << QPointF(1278.99, 400) << none;
    QTest::newRow("x = 0.0") << QPointF(0.0, 400) << left;
    QTest::newRow("x = 0.99") << QPointF(0.99, 400) << left;
    QTest::newRow("x = -0.5, left of the window") << QPointF(-0.5, 400) << none;
    QTest::newRow("x = 1.0, one pixel in") << QPointF(1.0, 400) << none;
    QTest::newRow("y = 799.5") << QPointF(640, 799.5) << down;
    QTest::newRow("y = 799.99") << QPointF(640, 799.99) << down;
    QTest::newRow("y = 800.0, below") << QPointF(640, 800.0) << none;
    QTest::newRow("y = 0.5") << QPointF(640, 0.5) << up;
    QTest::newRow("y = -0.5, above the window") << QPointF(640, -0.5) << none;
    QTest::newRow("bottom-right corner at 1279.5, 799.5") << QPointF(1279.5, 799.5) << right + down;
    QTest::newRow("top-right corner at 1279.99, 0.0") << QPointF(1279.99, 0.0) << right + up;
    QTest::newRow("bottom-left corner at 0.5, 799.5") << QPointF(0.5, 799.5) << left + down;
    // Above the window, the right column does not count: it is not the window's edge.
    QTest::newRow("1279.5, -0.5: above the window") << QPointF(1279.5, -0.5) << none;
    const qreal lastDevice = (1280 * ratio - 1) / ratio, lastDeviceRow = (800 * ratio - 1) / ratio;
    QTest::addRow("last device column at ratio %g", ratio) << QPointF(lastDevice, 400) << right;
    QTest::addRow("last device row at ratio %g", ratio) << QPointF(640, lastDeviceRow) << down;
}

void TestPointer::edgesAtFractionalPositions()
{
    QFETCH(QPointF, at);
    QFETCH(QPoint, step);
    FormFixture f;
    f.SetWindowSize({1280, 800});
    QTRY_COMPARE(f.form->size(), QSize(1280, 800));
    const QPoint start(-500, -500);
    f.SetOffset(start);
    const QPointF global = QPointF(f.form->mapToGlobal(QPoint(0, 0))) + at;
    Mouse::SetCursorProvider([global]() -> std::optional<QPointF> { return global; });
    f.form->PanAtEdges();
    QCOMPARE(f.Offset() - start, step);
}

QTEST_MAIN(TestPointer)
#include "tst_pointer.moc"
