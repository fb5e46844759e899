#pragma once
// End-to-end scenarios written once for every driver (x11driver.h, swaydriver.h). A driver
// gives Shot(), ClickMinimap(client), MoveTo(p, settleMs) with Driver::kSettle as the wait for
// the program to answer, Settle(), Press(button), Release(button) and CursorArea(tip), where
// its screenshots show the pointer's arrow. A scenario fails the running test function through
// QVERIFY and stops there.

#include "screenshots.h"

#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QTest>

#include <functional>

namespace e2e {

struct DragIntoContainerPlaces {
    // Workspace point the pointer leaves the connected class for.
    QPoint leaveTo = kBelowContainer;
    // Gets the finished picture, the container connected and the class gone.
    std::function<void(const QImage &)> keepConnected;
};

// Drags the class into the container with button (1 left, 2 middle, 3 right): the class
// follows the pointer centred on it, the container switches to its connected look, and the
// class stays until the pointer leaves it, then is gone for good.
template <typename Driver>
void DragIntoContainer(Driver &d, int button, const DragIntoContainerPlaces &places = {})
{
    const auto shot = [&d](QImage *s) {
        *s = d.Shot();
        return !s->isNull();
    };

    // Jump near the container, then pan right until the view stops at its bound.
    QVERIFY(d.ClickMinimap(kZoomJump));
    QVERIFY(d.MoveTo(kRest, Driver::kSettle));
    const QPoint o = DragViewOffset();
    QVERIFY(d.MoveTo(QPoint(1279, 400), 300));
    QVERIFY2(WaitUntilStill([&d] { return d.Shot(); }, 10000, 300),
             "the view kept moving at the right edge");

    const QRect container = Screen(kContainer, o);
    const QRect cls = Screen(kDraggable, o);
    const QPoint away = Screen(kBelowContainer, o);
    QVERIFY(d.MoveTo(away, Driver::kSettle));
    QImage start;
    QVERIFY2(shot(&start), "screenshot failed");
    // The view stopped exactly at the bound: the container's left frame is where expected.
    const QRect frameColumn(container.left(), container.top() + 10, 1, container.height() - 20);
    QVERIFY2(CountNear(start, frameColumn, kBlack, 10) >= frameColumn.height() * 9 / 10,
             "the container is not at its expected place");
    QCOMPARE(CountNear(start, frameColumn.translated(-1, 0), kBlack, 10), 0);
    QVERIFY2(CountNear(start, container, kPinGrey, 4) >= 500, "the container is not empty");
    QCOMPARE(CountNear(start, container, kConnectedGreen, 4), 0);
    const QImage classPicture = start.copy(cls);

    // Drag the class's centre onto the container's in steps of at most 20 pixels.
    const QPoint from = cls.center();
    const QPoint to = Screen(kDropPoint, o);
    QVERIFY(d.MoveTo(from, Driver::kSettle));
    QVERIFY(d.Press(button));
    const QList<QPoint> path = DragPath(from, to);
    for (int i = 0; i < path.size(); ++i) {
        const QPoint p = path[i];
        QVERIFY(d.MoveTo(p, 60));
        // Before reaching the container the class follows the pointer, centred on it.
        if (i == 2) {
            const QPoint w = Workspace(p, o);
            const QRect moved = Screen(
                QRect(QPoint(w.x() - kDraggable.width() / 2, w.y() - kDraggable.height() / 2),
                      kDraggable.size()),
                o);
            QVERIFY2(moved.left() > container.right(), "test path reaches the container too soon");
            d.Settle();
            QImage s;
            QVERIFY2(shot(&s), "screenshot failed");
            QVERIFY2(Differences(classPicture, s.copy(moved), classPicture.rect(),
                                 {d.CursorArea(p).translated(-moved.topLeft())})
                         == 0,
                     qPrintable(QStringLiteral("the class is not centred under the pointer at %1")
                                    .arg(Describe(moved))));
        }
    }
    d.Settle();
    QImage connected;
    QVERIFY2(shot(&connected), "screenshot failed");
    QVERIFY2(CountNear(connected, container, kConnectedGreen, 4) >= 800,
             "the container did not switch to its connected look");
    QCOMPARE(CountNear(connected, cls, kWorkspaceBg, 0), cls.width() * cls.height());

    QVERIFY(d.Release(button));
    QImage released;
    QVERIFY2(shot(&released), "screenshot failed");
    const QRect group = Screen(kContainerGroup, o);
    QVERIFY2(CountNear(released, group, kPinGrey, 2) + CountNear(released, group, kPinLight, 2)
                 >= 50,
             "the class vanished while the pointer was still on it");

    // Leaving the connected class removes it for good.
    const QPoint leave = Screen(places.leaveTo, o);
    QVERIFY(d.MoveTo(leave, Driver::kSettle));
    QImage gone;
    QVERIFY2(shot(&gone), "screenshot failed");
    if (places.keepConnected)
        places.keepConnected(gone);
    QCOMPARE(CountNear(gone, group, kPinGrey, 2) + CountNear(gone, group, kPinLight, 2), 0);
    QVERIFY(CountNear(gone, container, kConnectedGreen, 4) >= 800);
    QVERIFY(d.MoveTo(to, Driver::kSettle));
    QImage back;
    QVERIFY2(shot(&back), "screenshot failed");
    QCOMPARE(Differences(gone, back, kViewport, {d.CursorArea(leave), d.CursorArea(to)}), 0);
}

} // namespace e2e
