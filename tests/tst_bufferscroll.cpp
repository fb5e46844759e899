// Scrolling pixels inside a window's buffer: every moved pixel comes from where it was before
// the move, whichever way the move goes and however the region breaks into bands around a
// part that stays.
#include "bufferscroll.h"

#include <QImage>
#include <QRegion>
#include <QTest>

class TestBufferScroll : public QObject {
    Q_OBJECT
private slots:
    void copyReadsEverySourceBeforeWriting_data();
    void copyReadsEverySourceBeforeWriting();
};

void TestBufferScroll::copyReadsEverySourceBeforeWriting_data()
{
    QTest::addColumn<QPoint>("delta");
    for (const QPoint d :
         {QPoint(-20, 0), QPoint(20, 0), QPoint(0, -20), QPoint(0, 20), QPoint(-20, -20),
          QPoint(20, 20), QPoint(-20, 20), QPoint(20, -20), QPoint(-3, 0), QPoint(0, 7)})
        QTest::addRow("(%d,%d)", d.x(), d.y()) << d;
}

void TestBufferScroll::copyReadsEverySourceBeforeWriting()
{
    QFETCH(QPoint, delta);
    // Every pixel tells where it was; a panel in the middle stays, as the minimap does.
    QImage image(90, 70, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, 0xff000000U | uint(y << 8 | x));
    const QImage before = image.copy();
    const QRegion moving = QRegion(image.rect()) - QRect(50, 30, 25, 22);
    const QRegion dest = moving & moving.translated(delta);

    BufferScroll::CopyWithin(image, dest, delta);

    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QPoint p(x, y);
            const QPoint from = dest.contains(p) ? p - delta : p;
            if (image.pixel(p) != before.pixel(from))
                QFAIL(qPrintable(QStringLiteral("pixel (%1,%2) came from (%3,%4), not (%5,%6)")
                                     .arg(x)
                                     .arg(y)
                                     .arg(image.pixel(p) & 0xff)
                                     .arg((image.pixel(p) >> 8) & 0xff)
                                     .arg(from.x())
                                     .arg(from.y())));
        }
    }
}

QTEST_GUILESS_MAIN(TestBufferScroll)
#include "tst_bufferscroll.moc"
