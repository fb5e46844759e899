// At a device pixel ratio of 2 the pictures come from their twice-as-detailed drawings and
// the lines stay on whole device pixels, so nothing is blurred by scaling.
#include "formfixture.h"

#include <QScreen>

class TestHiDpi : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void picturesUseDetailedDrawings();
    void screenShowsDetailedDrawing();
    void linesAreCrisp();
};

void TestHiDpi::initTestCase()
{
    if (QGuiApplication::primaryScreen()->devicePixelRatio() != 2.0)
        QSKIP("needs QT_SCALE_FACTOR=2");
}

void TestHiDpi::picturesUseDetailedDrawings()
{
    FormFixture f;
    for (TImage *img : f.form->findChildren<TImage *>()) {
        QCOMPARE(img->Picture().devicePixelRatio(), 2.0);
        if (!img->Stretch())
            QCOMPARE(img->size(), img->Picture().deviceIndependentSize().toSize());
    }
}

void TestHiDpi::screenShowsDetailedDrawing()
{
    FormFixture f;
    const QImage shot = f.form->grab().toImage();
    QCOMPARE(shot.devicePixelRatio(), 2.0);
    // The TIterator class at its logical place, compared device pixel for device pixel with
    // the @2x drawing laid over the workspace colour.
    QImage expected(QStringLiteral(":/pictures/class-plain@2x.png"));
    QVERIFY(!expected.isNull());
    expected.setDevicePixelRatio(1.0); // compare raw device pixels
    QImage over(expected.size(), QImage::Format_ARGB32);
    over.fill(QColor(238, 238, 238));
    QPainter(&over).drawImage(0, 0, expected);
    PointerDriver d(f);
    const QPoint at = d.WorkspaceToWindow({238, 144}) * 2;
    int differing = 0;
    for (int y = 0; y < over.height(); ++y)
        for (int x = 0; x < over.width(); ++x) {
            const QColor a = shot.pixelColor(at + QPoint(x, y)), b = over.pixelColor(x, y);
            differing += std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) > 6;
        }
    QCOMPARE(differing, 0);
}

void TestHiDpi::linesAreCrisp()
{
    FormFixture f;
    // The designed window: on the small offscreen screen the minimap, kept whole in the
    // bottom-right corner, would lie over the line.
    f.SetWindowSize({1216, 679});
    const QImage shot = f.form->grab().toImage();
    PointerDriver d(f);
    // Line1's bar: workspace row 204, two device rows of black and nothing half-grey around.
    const QPoint p = d.WorkspaceToWindow({300, 204}) * 2;
    QCOMPARE(shot.pixelColor(p).rgb(), QColor(Qt::black).rgb());
    QCOMPARE(shot.pixelColor(p + QPoint(0, 1)).rgb(), QColor(Qt::black).rgb());
    QCOMPARE(shot.pixelColor(p + QPoint(0, -1)).rgb(), QColor(238, 238, 238).rgb());
    QCOMPARE(shot.pixelColor(p + QPoint(0, 2)).rgb(), QColor(238, 238, 238).rgb());
}

QTEST_MAIN(TestHiDpi)
#include "tst_hidpi.moc"
