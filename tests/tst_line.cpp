// The connector line: where its pixels land, when it asks for a repaint, and its package record.
#include "formfixture.h"
#include "forms.h"
#include "line.h"
#include "pictures.h"

#include <QImage>
#include <QPainter>
#include <QTest>
#include <cmath>
#include <set>

namespace {
// Exposes the paint step and counts repaint requests.
class ProbeLine : public TLine {
public:
    using TLine::Paint;
    using TLine::TLine;
    void Invalidate() override
    {
        ++invalidations;
        TLine::Invalidate();
    }
    int invalidations = 0;
};

// Paints a line of the given size on white and returns the image.
QImage Render(TLineDirection dir, int w, int h, int penWidth, QPoint *penPos = nullptr)
{
    QWidget host;
    ProbeLine line(&host);
    line.SetBounds(0, 0, w, h);
    line.SetDirection(dir);
    line.SetLineWidth(penWidth);
    QImage img(std::max(w, 1), std::max(h, 1), QImage::Format_ARGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setClipRect(0, 0, w, h);
    line.Canvas.Begin(&p);
    line.Paint();
    line.Canvas.End();
    if (penPos)
        *penPos = line.Canvas.PenPos();
    return img;
}

std::set<int> PaintedRows(const QImage &img)
{
    std::set<int> rows;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixel(x, y) != qRgb(255, 255, 255))
                rows.insert(y);
    return rows;
}

// A control painted alone into a transparent image at a device pixel ratio, on the device
// pixels it covers in the window: the image starts a whole number of device pixels from the
// window's origin (4 logical pixels are 5, 6, 7 and 8 device pixels at 1.25 to 2), so a place
// between device pixels falls where it falls in the window. Returns the image and its device
// origin in the window.
struct Alone {
    QImage image;
    QPoint origin; // device pixels
};
Alone RenderAlone(QWidget *w, qreal ratio)
{
    const QPoint at = w->mapTo(w->window(), QPoint());
    const QPoint origin(4 * int(std::floor(at.x() / 4.0)) - 4,
                        4 * int(std::floor(at.y() / 4.0)) - 4);
    QImage image((QSizeF(w->size() + QSize(12, 12)) * ratio).toSize(),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    w->render(&image, at - origin, QRegion(), {});
    image.setDevicePixelRatio(1.0);
    return {image, (QPointF(origin) * ratio).toPoint()};
}

// The run of painted device pixels through `from` (image coordinates) along `step`, both ways.
// Returns the first and the last pixel of the run, or nothing when `from` is unpainted.
std::optional<std::pair<QPoint, QPoint>> Run(const QImage &img, QPoint from, QPoint step,
                                             const std::function<bool(QRgb)> &in)
{
    if (!img.rect().contains(from) || !in(img.pixel(from)))
        return std::nullopt;
    QPoint first = from, last = from;
    while (img.rect().contains(first - step) && in(img.pixel(first - step)))
        first -= step;
    while (img.rect().contains(last + step) && in(img.pixel(last + step)))
        last += step;
    return std::make_pair(first, last);
}

bool Painted(QRgb c) { return qAlpha(c) > 0; }

// The device pixel a logical point lies in.
QPoint DevicePixel(QPointF logical, qreal ratio)
{
    return {int(std::floor(logical.x() * ratio)), int(std::floor(logical.y() * ratio))};
}

std::set<int> PaintedColumns(const QImage &img)
{
    std::set<int> cols;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixel(x, y) != qRgb(255, 255, 255))
                cols.insert(x);
    return cols;
}
} // namespace

class TestLine : public QObject {
    Q_OBJECT
private slots:
    void horizontalRow_data();
    void horizontalRow();
    void verticalColumn_data();
    void verticalColumn();
    void zeroHeightTruncatesTowardZero();
    void diagonals_data();
    void diagonals();
    void widePenIsNotCentred();
    void outOfRangeDirectionDrawsNothing();
    void newLineDefaults();
    void repaintOnlyOnChange_data();
    void repaintOnlyOnChange();
    void widthNeverBelowOne_data();
    void widthNeverBelowOne();
    void lineOverPictureLeavesOtherPixels();
    void packageRecordedNotCalled();
    void diagramLinesAlikeAtEveryRatio_data();
    void diagramLinesAlikeAtEveryRatio();
};

void TestLine::horizontalRow_data()
{
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("row");
    QTest::newRow("H=25") << 25 << 12;
    QTest::newRow("H=5") << 5 << 2;
    QTest::newRow("H=4") << 4 << 1;
    QTest::newRow("H=3") << 3 << 1;
    QTest::newRow("H=2") << 2 << 0;
}

void TestLine::horizontalRow()
{
    QFETCH(int, height);
    QFETCH(int, row);
    const QImage img = Render(drLeftRight, 40, height, 1);
    QCOMPARE(PaintedRows(img), std::set<int>{row});
    for (int x = 0; x < 40; ++x)
        QCOMPARE(img.pixel(x, row), qRgb(0, 0, 0));
}

void TestLine::verticalColumn_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("column");
    QTest::newRow("W=61") << 61 << 30;
    QTest::newRow("W=62") << 62 << 30;
    QTest::newRow("W=164") << 164 << 81;
    QTest::newRow("W=174") << 174 << 86;
}

void TestLine::verticalColumn()
{
    QFETCH(int, width);
    QFETCH(int, column);
    const QImage img = Render(drUpDown, width, 30, 1);
    QCOMPARE(PaintedColumns(img), std::set<int>{column});
    for (int y = 0; y < 30; ++y)
        QCOMPARE(img.pixel(column, y), qRgb(0, 0, 0));
}

void TestLine::zeroHeightTruncatesTowardZero()
{
    QPoint end;
    Render(drLeftRight, 50, 0, 1, &end);
    QCOMPARE(end, QPoint(50, 0)); // (0 - 1) div 2 is 0, not -1
}

void TestLine::diagonals_data()
{
    QTest::addColumn<int>("direction");
    QTest::addColumn<QPoint>("first");
    QTest::addColumn<QPoint>("last");
    QTest::addColumn<QPoint>("end");
    QTest::newRow("top-left to bottom-right")
        << int(drTopLeftBottomRight) << QPoint(0, 0) << QPoint(19, 19) << QPoint(20, 20);
    QTest::newRow("top-right to bottom-left")
        << int(drTopRightBottomLeft) << QPoint(19, 1) << QPoint(1, 19) << QPoint(0, 20);
}

void TestLine::diagonals()
{
    QFETCH(int, direction);
    QFETCH(QPoint, first);
    QFETCH(QPoint, last);
    QFETCH(QPoint, end);
    QPoint penPos;
    const QImage img = Render(TLineDirection(direction), 20, 20, 1, &penPos);
    QCOMPARE(penPos, end);
    QCOMPARE(img.pixel(first), qRgb(0, 0, 0));
    QCOMPARE(img.pixel(last), qRgb(0, 0, 0));
    QCOMPARE(img.pixel(10, 0), qRgb(255, 255, 255));
}

void TestLine::widePenIsNotCentred()
{
    // (25 - 3) div 2 = 11: the pen runs along row 11, one row above the rectangle's middle.
    QPoint end;
    const QImage img = Render(drLeftRight, 30, 25, 3, &end);
    QCOMPARE(end, QPoint(30, 11));
    const std::set<int> rows = PaintedRows(img);
    QVERIFY(rows.count(11));
    QVERIFY(!rows.count(13));
    QVERIFY(rows.size() >= 2 && rows.size() <= 3);
}

void TestLine::outOfRangeDirectionDrawsNothing()
{
    const QImage img = Render(TLineDirection(4), 30, 30, 1);
    QVERIFY(PaintedRows(img).empty());
}

void TestLine::newLineDefaults()
{
    QWidget host;
    TLine line(&host);
    QCOMPARE(line.Direction(), drLeftRight);
    QCOMPARE(line.LineWidth(), 1);
    QCOMPARE(line.LineColour(), clBlack);
    QVERIFY(!line.autoFillBackground());
    QVERIFY(!line.testAttribute(Qt::WA_OpaquePaintEvent));
}

void TestLine::repaintOnlyOnChange_data()
{
    QTest::addColumn<QString>("property");
    QTest::addColumn<int>("sameValue");
    QTest::addColumn<int>("otherValue");
    QTest::newRow("Direction") << "Direction" << int(drLeftRight) << int(drUpDown);
    QTest::newRow("LineColour") << "LineColour" << int(clBlack) << int(clRed);
    QTest::newRow("LineWidth") << "LineWidth" << 1 << 4;
}

void TestLine::repaintOnlyOnChange()
{
    QFETCH(QString, property);
    QFETCH(int, sameValue);
    QFETCH(int, otherValue);
    QWidget host;
    ProbeLine line(&host);
    const auto write = [&](int v) {
        if (property == "Direction")
            line.SetDirection(TLineDirection(v));
        else if (property == "LineColour")
            line.SetLineColour(v);
        else
            line.SetLineWidth(v);
    };
    write(sameValue);
    QCOMPARE(line.invalidations, 0);
    write(otherValue);
    QCOMPARE(line.invalidations, 1);
    write(otherValue);
    QCOMPARE(line.invalidations, 1);
}

void TestLine::widthNeverBelowOne_data()
{
    QTest::addColumn<int>("written");
    QTest::newRow("zero") << 0;
    QTest::newRow("negative") << -5;
}

void TestLine::widthNeverBelowOne()
{
    QFETCH(int, written);
    QWidget host;
    ProbeLine line(&host);
    line.SetLineWidth(3);
    line.invalidations = 0;
    line.SetLineWidth(written);
    QCOMPARE(line.LineWidth(), 1);
    QCOMPARE(line.invalidations, 1);
    // The pen already holds 1, but the written value differs from it: the write asks again.
    line.SetLineWidth(written);
    QCOMPARE(line.LineWidth(), 1);
    QCOMPARE(line.invalidations, 2);
}

void TestLine::lineOverPictureLeavesOtherPixels()
{
    QWidget host;
    host.resize(80, 60);
    host.setAutoFillBackground(true);
    host.setPalette(QPalette(QColor(238, 238, 238)));
    TImage picture(&host);
    picture.SetBounds(5, 5, 65, 51);
    picture.SetPicture(BuiltInPicture(QStringLiteral("class-plain")));
    const QImage before = host.grab().toImage();
    TLine line(&host);
    line.SetBounds(0, 20, 80, 25); // over the box; draws row 20 + 12
    const QImage after = host.grab().toImage();
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 80; ++x) {
            if (y == 32)
                QCOMPARE(after.pixel(x, y), qRgb(0, 0, 0));
            else
                QCOMPARE(after.pixel(x, y), before.pixel(x, y));
        }
}

void TestLine::packageRecordedNotCalled()
{
    TLinePKG::Initialize();
    TLinePKG::Initialize(); // recorded once, however often the unit is initialised
    const auto &packages = RegisteredPackages();
    QCOMPARE(packages.size(), size_t(1));
    QCOMPARE(packages[0].name, QStringLiteral("TLinePKG"));
    QVERIFY(packages[0].registerProc == &TLinePKG::Register);
    QVERIFY(PaletteComponents().empty());
    // What a design environment would do with the record.
    packages[0].registerProc();
    QCOMPARE(PaletteComponents().at(QStringLiteral("Additional")), QStringList{"TLine"});
}

void TestLine::diagramLinesAlikeAtEveryRatio_data()
{
    QTest::addColumn<qreal>("ratio");
    for (const qreal ratio : {1.0, 1.25, 1.5, 1.75, 2.0})
        QTest::addRow("%g", ratio) << ratio;
}

// Every one-pixel line of the diagram, the connectors and the frames' edges, covers the same
// number of device pixels at a ratio, wherever it lies in the window, and a connector that
// runs up to a class picture meets it without a gap or an overlap, as at ratios 1 and 2. Left
// to the paint engine, a fractional ratio gives one or two device pixels by position, and the
// end of a connector lands a device pixel off the picture.
void TestLine::diagramLinesAlikeAtEveryRatio()
{
    QFETCH(qreal, ratio);
    FormFixture f;
    f.SetWindowSize({1216, 679});
    f.SetOffset({-10, -10});
    QString failures;
    std::set<int> widths;
    QString firstOne;
    int firstWidth = 0;
    const auto note = [&](const QString &what, int width) {
        if (widths.empty()) {
            firstOne = what;
            firstWidth = width;
        }
        widths.insert(width);
        if (width != firstWidth && failures.count(QLatin1Char(';')) < 6)
            failures += QStringLiteral("%1: %2 device pixels, %3: %4; ")
                            .arg(what)
                            .arg(width)
                            .arg(firstOne)
                            .arg(firstWidth);
    };
    int meetings = 0;

    QList<TImage *> pictures;
    for (TImage *img : f.form->pnlWorkspace->findChildren<TImage *>())
        if (!img->isHidden() && !img->Picture().isNull() && !img->Stretch())
            pictures << img;
    for (TLine *line : f.form->pnlWorkspace->findChildren<TLine *>()) {
        const bool horizontal = line->Direction() == drLeftRight;
        const Alone a = RenderAlone(line, ratio);
        // Across the line at a quarter, half and three quarters of its length.
        QPoint lineFirst, lineLast; // along the line, in the window's device pixels
        for (const qreal t : {0.25, 0.5, 0.75}) {
            const QPoint mid = (QPointF(line->mapTo(line->window(), QPoint()))
                                + (horizontal ? QPointF(line->width() * t, line->height() / 2.0)
                                              : QPointF(line->width() / 2.0, line->height() * t)))
                                   .toPoint();
            // The pixel the line runs along, at its logical row or column.
            const int across = horizontal ? (line->height() - 1) / 2 : (line->width() - 1) / 2;
            const QPointF on =
                horizontal
                    ? QPointF(mid.x(), line->mapTo(line->window(), QPoint()).y() + across + 0.5)
                    : QPointF(line->mapTo(line->window(), QPoint()).x() + across + 0.5, mid.y());
            const QPoint device = DevicePixel(on, ratio) - a.origin;
            const auto run =
                Run(a.image, device, horizontal ? QPoint(0, 1) : QPoint(1, 0), Painted);
            QVERIFY2(run, qPrintable(line->objectName() + QStringLiteral(" is not painted at ")
                                     + QString::number(device.x()) + QLatin1Char(',')
                                     + QString::number(device.y()) + QStringLiteral(" geometry ")
                                     + QString::number(line->x()) + QLatin1Char(',')
                                     + QString::number(line->y()) + QLatin1Char(' ')
                                     + QString::number(line->width()) + QLatin1Char('x')
                                     + QString::number(line->height())));
            const QPoint d = run->second - run->first;
            note(line->objectName(), 1 + d.x() + d.y());
            if (t == 0.5) {
                const auto along =
                    Run(a.image, device, horizontal ? QPoint(1, 0) : QPoint(0, 1), Painted);
                lineFirst = along->first + a.origin;
                lineLast = along->second + a.origin;
            }
        }
        // Where its end lies on a picture's edge, the picture's first device pixel follows the
        // line's last one (and the other way round).
        const QRect r = line->geometry();
        for (TImage *img : pictures) {
            const QRect p = img->geometry();
            const bool crosses = horizontal
                                     ? p.top() <= r.center().y() && r.center().y() <= p.bottom()
                                     : p.left() <= r.center().x() && r.center().x() <= p.right();
            if (!crosses)
                continue;
            const int lineStart = horizontal ? r.left() : r.top();
            const int lineEnd = horizontal ? r.left() + r.width() : r.top() + r.height();
            const int picStart = horizontal ? p.left() : p.top();
            const int picEnd = horizontal ? p.left() + p.width() : p.top() + p.height();
            if (lineEnd != picStart && picEnd != lineStart)
                continue;
            ++meetings;
            const Alone pic = RenderAlone(img, ratio);
            const QPoint probe = (lineEnd == picStart ? lineLast : lineFirst) - pic.origin;
            const QPoint step = horizontal ? QPoint(1, 0) : QPoint(0, 1);
            // The picture's pixels along the line's track, on the side it lies.
            QPoint q = probe;
            const QPoint dir = lineEnd == picStart ? step : -step;
            int gap = 0;
            while (pic.image.rect().contains(q + dir) && !Painted(pic.image.pixel(q + dir))
                   && gap < 10) {
                q += dir;
                ++gap;
            }
            const bool overlaps =
                pic.image.rect().contains(probe) && Painted(pic.image.pixel(probe));
            if (gap != 0 || overlaps)
                failures += QStringLiteral("%1 and %2: %3; ")
                                .arg(line->objectName(), img->objectName(),
                                     overlaps ? QStringLiteral("overlap")
                                              : QStringLiteral("a gap of %1").arg(gap));
        }
    }
    // The frames: each edge of a bevel (dark, then light at the top and left; light, then dark
    // at the bottom and right) and of the minimap's border (dark, then the shadow), read across
    // its middle from the outside in.
    const QPalette &pal = f.form->palette();
    struct Frame {
        QWidget *w;
        QColor outer, inner;
        bool etched;
    };
    QList<Frame> frames;
    for (TBevel *b : f.form->pnlWorkspace->findChildren<TBevel *>())
        frames.append({b, pal.color(QPalette::Dark), pal.color(QPalette::Light), true});
    frames.append(
        {f.form->pnlMiniMap, pal.color(QPalette::Dark), pal.color(QPalette::Shadow), false});
    for (const Frame &fr : frames) {
        const Alone a = RenderAlone(fr.w, ratio);
        const QPoint at = fr.w->mapTo(fr.w->window(), QPoint());
        const QSize size = fr.w->size();
        const struct {
            QPointF start;
            QPoint inwards;
            const char *edge;
        } edges[] = {
            {QPointF(at.x() + size.width() / 2.0, at.y()), {0, 1}, "top"},
            {QPointF(at.x(), at.y() + size.height() / 2.0), {1, 0}, "left"},
            {QPointF(at.x() + size.width() / 2.0, at.y() + size.height()), {0, -1}, "bottom"},
            {QPointF(at.x() + size.width(), at.y() + size.height() / 2.0), {-1, 0}, "right"}};
        for (const auto &e : edges) {
            // From the device pixel at the frame's edge inwards to its first painted one.
            QPoint from = DevicePixel(e.start, ratio) - a.origin;
            for (int i = 0; i < 4 && !Painted(a.image.pixel(from)); ++i)
                from += e.inwards;
            const bool far = e.inwards.x() < 0 || e.inwards.y() < 0;
            const QColor first = fr.etched && far ? fr.inner : fr.outer;
            const QColor second = fr.etched && far ? fr.outer : fr.inner;
            for (const QColor &c : {first, second}) {
                const auto run =
                    Run(a.image, from, e.inwards, [&](QRgb px) { return QColor(px) == c; });
                const QString what =
                    QStringLiteral("%1 %2 edge").arg(fr.w->objectName(), QLatin1String(e.edge));
                QVERIFY2(run, qPrintable(what + QStringLiteral(": no ") + c.name()
                                         + QStringLiteral(" where expected")));
                const QPoint d = run->second - run->first;
                note(what, 1 + std::abs(d.x()) + std::abs(d.y()));
                from = run->second + e.inwards;
            }
        }
    }
    QVERIFY2(failures.isEmpty(), qPrintable(failures));
    QVERIFY2(meetings >= 2, "no connector ends on a picture's edge: the layout changed");
    const int width = *widths.begin();
    QVERIFY2(width == int(std::floor(ratio)) || width == int(std::ceil(ratio)),
             qPrintable(QString::number(width)));
}

QTEST_MAIN(TestLine)
#include "tst_line.moc"
