// The connector line: where its pixels land, when it asks for a repaint, and its package record.
#include "forms.h"
#include "line.h"
#include "pictures.h"

#include <QImage>
#include <QPainter>
#include <QTest>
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

QTEST_MAIN(TestLine)
#include "tst_line.moc"
