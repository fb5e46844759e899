// Reading the pointer: device pixels to logical pixels on every pixel ratio, and when a
// Wayland compositor's last reported position may be trusted.
#include "mouse.h"

#include <QEnterEvent>
#include <QTest>
#include <QWindow>

class TestPointer : public QObject {
    Q_OBJECT
private slots:
    void deviceToLogical_data();
    void deviceToLogical();
    void presenceFollowsWindowEvents_data();
    void presenceFollowsWindowEvents();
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

QTEST_MAIN(TestPointer)
#include "tst_pointer.moc"
