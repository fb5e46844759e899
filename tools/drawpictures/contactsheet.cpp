/*
 * Draws all pictures onto one sheet, each with a label, at natural size and magnified beside it.
 * It works in three passes: measure each picture into a cell, share the cells out among rows, and
 * give each cell its origin; only then is the sheet's size known, so that it can be created and
 * painted.
 */
#include "contactsheet.h"

#include "pictures.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QString>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

constexpr int kMagnification = 3;
constexpr int kMargin = 16;
constexpr int kCellGap = 28;  // between pictures
constexpr int kInnerGap = 16; // between a picture and its magnified copy
constexpr int kLabelHeight = 20;
constexpr int kMaxRowWidth = 1800;
constexpr int kChecker = 6; // checker square size at natural size

struct Cell {
    QImage image;
    QString label;
    int labelWidth;
    QPoint origin;
    // A picture 20 wide and 10 high takes 20 * 4 + 16 = 96 by 20 + 30 = 50 pixels; a longer label
    // widens the cell.
    QSize size() const
    {
        const QSize s = image.size();
        return QSize(std::max(s.width() * (1 + kMagnification) + kInnerGap, labelWidth),
                     kLabelHeight + s.height() * kMagnification);
    }
};

QFont labelFont()
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(12);
    return font;
}

// A checkerboard behind each picture so that transparent and translucent
// pixels can be told from white ones.
void drawChecker(QPainter &p, const QRect &area, int square)
{
    p.fillRect(area.adjusted(-1, -1, 1, 1), QColor(0x90, 0x90, 0x90));
    p.fillRect(area, QColor(0xFF, 0xFF, 0xFF));
    const QColor dark(0xCC, 0xCC, 0xCC);
    for (int y = 0; y < area.height(); y += square) {
        // Odd rows start one square further in, which makes the pattern alternate. The squares at
        // the right and bottom are cut to the area.
        for (int x = (y / square % 2) * square; x < area.width(); x += 2 * square) {
            p.fillRect(QRect(area.left() + x, area.top() + y, std::min(square, area.width() - x),
                             std::min(square, area.height() - y)),
                       dark);
        }
    }
}

} // namespace

QImage renderContactSheet()
{
    const QFont font = labelFont();
    const QFontMetrics metrics(font);
    std::vector<Cell> cells;
    for (const Picture &picture : allPictures()) {
        QImage image = renderPicture(picture, 1);
        const QString label = QStringLiteral("%1  %2 x %3")
                                  .arg(QLatin1String(picture.name))
                                  .arg(image.width())
                                  .arg(image.height());
        const int labelWidth = metrics.horizontalAdvance(label);
        // The image is moved away here, so its size had to be read for the label before.
        cells.push_back({std::move(image), label, labelWidth, QPoint()});
    }

    // Shelves filled first-fit: each picture goes into the first row with room
    // for it, which keeps the usual order roughly while wasting little space.
    struct Row {
        // These point into the vector of cells, which must not grow from here on, or they would
        // dangle.
        std::vector<Cell *> cells;
        int width = 0;
        int height = 0;
    };
    std::vector<Row> rows;
    for (Cell &cell : cells) {
        const QSize size = cell.size();
        auto row = std::find_if(rows.begin(), rows.end(), [&](const Row &r) {
            return r.width + kCellGap + size.width() <= kMaxRowWidth - 2 * kMargin;
        });
        // A new row is not tested for width, so a picture wider than the limit still gets a row
        // and widens the sheet.
        if (row == rows.end()) {
            rows.emplace_back();
            row = rows.end() - 1;
            // The negative start cancels the gap added with the first cell: -28 + 28 + 96 = 96.
            row->width = -kCellGap;
        }
        row->cells.push_back(&cell);
        row->width += kCellGap + size.width();
        row->height = std::max(row->height, size.height());
    }

    int sheetWidth = 0;
    int y = kMargin;
    for (const Row &row : rows) {
        int x = kMargin;
        for (Cell *cell : row.cells) {
            cell->origin = QPoint(x, y);
            x += cell->size().width() + kCellGap;
        }
        sheetWidth = std::max(sheetWidth, kMargin + row.width + kMargin);
        y += row.height + kCellGap;
    }
    // The loop leaves a gap after the last row, which the margin replaces: rows of 100 and 50 end
    // at y = 222, and the height is 222 - 28 + 16 = 210.
    const int sheetHeight = y - kCellGap + kMargin;

    QImage sheet(sheetWidth, sheetHeight, QImage::Format_RGB32);
    sheet.setDotsPerMeterX(3780);
    sheet.setDotsPerMeterY(3780);
    sheet.fill(QColor(0xF4, 0xF4, 0xF4));

    QPainter p(&sheet);
    p.setFont(font);
    for (const Cell &cell : cells) {
        const QSize natural = cell.image.size();
        p.setPen(QColor(0x20, 0x20, 0x20));
        p.drawText(QRect(cell.origin, QSize(cell.size().width(), kLabelHeight - 4)),
                   Qt::AlignLeft | Qt::AlignBottom, cell.label);

        const QPoint top = cell.origin + QPoint(0, kLabelHeight);
        const QRect plain(top, natural);
        drawChecker(p, plain, kChecker);
        p.drawImage(plain.topLeft(), cell.image);

        const QRect big(top + QPoint(natural.width() + kInnerGap, 0), natural * kMagnification);
        drawChecker(p, big, kChecker * kMagnification);
        // Nearest-neighbour scaling, so single pixels stay visible as squares.
        p.drawImage(big,
                    cell.image.scaled(big.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation));
    }
    // The painter must let go of the image before it is returned.
    p.end();
    return sheet;
}
