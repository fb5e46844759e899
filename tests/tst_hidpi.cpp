// At device pixel ratios above 1 (whole and fractional) the pictures come from the embedded
// copy nearest the ratio, scaled once and smoothly to the device pixels they cover, and the
// lines stay on whole device pixels, so nothing is blurred twice or smeared between pixels.
#include "formfixture.h"

#include <QScreen>

#include <cmath>

namespace {

qreal Ratio() { return QGuiApplication::primaryScreen()->devicePixelRatio(); }

// The embedded copy each tested ratio must use: 1.25 lies nearer the plain drawings, 1.5 and
// 2 take the detailed ones.
qreal CopyFor(qreal ratio) { return ratio < 1.5 ? 1.0 : 2.0; }

// Pixels of a and b (device pixels, from at in a) whose colours differ by more than tolerance
// in any channel.
int Differing(const QImage &a, QPoint at, const QImage &b, int tolerance)
{
    int n = 0;
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x) {
            const QColor p = a.pixelColor(at + QPoint(x, y)), q = b.pixelColor(x, y);
            n += std::abs(p.red() - q.red()) > tolerance
                 || std::abs(p.green() - q.green()) > tolerance
                 || std::abs(p.blue() - q.blue()) > tolerance;
        }
    return n;
}

} // namespace

class TestHiDpi : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void picturesUseNearestCopy();
    void screenShowsPictureScaledOnce();
    void linesAreCrisp();
};

void TestHiDpi::initTestCase()
{
    if (Ratio() <= 1.0)
        QSKIP("needs QT_SCALE_FACTOR above 1");
}

void TestHiDpi::picturesUseNearestCopy()
{
    FormFixture f;
    for (TImage *img : f.form->findChildren<TImage *>()) {
        QCOMPARE(img->Picture().devicePixelRatio(), CopyFor(Ratio()));
        if (!img->Stretch())
            QCOMPARE(img->size(), img->Picture().deviceIndependentSize().toSize());
    }
}

void TestHiDpi::screenShowsPictureScaledOnce()
{
    FormFixture f;
    const QImage shot = f.form->grab().toImage();
    QCOMPARE(shot.devicePixelRatio(), Ratio());
    // The TIterator class at its logical place, compared device pixel for device pixel with
    // the nearest copy scaled smoothly, once, to the ratio and laid over the workspace colour.
    const bool detailed = CopyFor(Ratio()) == 2.0;
    QImage copy(detailed ? QStringLiteral(":/pictures/class-plain@2x.png")
                         : QStringLiteral(":/pictures/class-plain.png"));
    QVERIFY(!copy.isNull());
    copy.setDevicePixelRatio(1.0); // compare raw device pixels
    const QSize device = (QSizeF(65, 51) * Ratio()).toSize();
    QImage over(device, QImage::Format_ARGB32);
    over.fill(QColor(238, 238, 238));
    QPainter painter(&over);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(over.rect(), copy);
    painter.end();
    PointerDriver d(f);
    const QPoint at = (QPointF(d.WorkspaceToWindow({238, 144})) * Ratio()).toPoint();
    // Where the picture's place falls between device pixels (1.25) the smoothing rounds a
    // little differently, up to 2 % of the pixels (measured: 1.5 %); a picture scaled twice,
    // from the other copy, or without smoothing differs along every edge of the drawing
    // (8 % and more).
    const int differing = Differing(shot, at, over, 8);
    QVERIFY2(differing <= device.width() * device.height() / 50,
             qPrintable(QStringLiteral("%1 of %2 device pixels differ")
                            .arg(differing)
                            .arg(device.width() * device.height())));
}

void TestHiDpi::linesAreCrisp()
{
    FormFixture f;
    // The designed window: on the small offscreen screen the minimap, kept whole in the
    // bottom-right corner, would lie over the line.
    f.SetWindowSize({1216, 679});
    const QImage shot = f.form->grab().toImage();
    PointerDriver d(f);
    // Line1's bar, one pixel thick at workspace row 204: the device column through it holds
    // black and the workspace colour only, the black as many rows as the ratio covers.
    const QPoint p = d.WorkspaceToWindow({300, 204});
    int black = 0;
    for (int y = int((p.y() - 6) * Ratio()); y < int((p.y() + 7) * Ratio()); ++y) {
        const QRgb c = shot.pixel(int(p.x() * Ratio()), y);
        if (c == QColor(Qt::black).rgb())
            ++black;
        else
            QCOMPARE(c, QColor(238, 238, 238).rgb());
    }
    QVERIFY2(black == int(std::floor(Ratio())) || black == int(std::ceil(Ratio())),
             qPrintable(QString::number(black)));
}

QTEST_MAIN(TestHiDpi)
#include "tst_hidpi.moc"
