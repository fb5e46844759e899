#include "pixelfont.h"

#include <QColor>
#include <QPainter>
#include <QRectF>

#include <cstring>

namespace pixelfont {
namespace {

struct Glyph {
    char ch;
    const char *rows[kHeight]; // 'X' is a dot; all rows of a glyph are equally wide
};

// Only the letters the badges need. Lower case sits on the same baseline with
// a four-row x-height, so "Mac" and "Win32" read as words rather than codes.
constexpr Glyph kGlyphs[] = {
    {'M', {"X...X", "XX.XX", "X.X.X", "X...X", "X...X", "X...X"}},
    {'W', {"X...X", "X...X", "X...X", "X.X.X", "X.X.X", ".X.X."}},
    {'a', {"...", "...", "XX.", ".XX", "X.X", "XXX"}},
    {'c', {"...", "...", ".XX", "X..", "X..", ".XX"}},
    {'i', {".", "X", ".", "X", "X", "X"}},
    {'n', {"...", "...", "XX.", "X.X", "X.X", "X.X"}},
    {'2', {"XX.", "..X", "..X", ".X.", "X..", "XXX"}},
    {'3', {"XXX", "..X", ".XX", "..X", "..X", "XXX"}},
};

const Glyph *findGlyph(char ch)
{
    for (const Glyph &glyph : kGlyphs) {
        if (glyph.ch == ch)
            return &glyph;
    }
    return nullptr;
}

int glyphWidth(const Glyph *glyph)
{
    // Unknown characters advance like a narrow space rather than vanish.
    return glyph ? int(std::strlen(glyph->rows[0])) : 2;
}

} // namespace

int textWidth(const char *text)
{
    int width = 0;
    for (const char *c = text; *c; ++c) {
        if (c != text)
            width += 1;
        width += glyphWidth(findGlyph(*c));
    }
    return width;
}

void drawText(QPainter &painter, int x, int y, const char *text, const QColor &colour)
{
    painter.save();
    // Whole-pixel squares need no smoothing; this also keeps them crisp when scaled.
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (const char *c = text; *c; ++c) {
        const Glyph *glyph = findGlyph(*c);
        if (glyph) {
            for (int row = 0; row < kHeight; ++row) {
                for (int col = 0; glyph->rows[row][col]; ++col) {
                    if (glyph->rows[row][col] == 'X')
                        painter.fillRect(QRectF(x + col, y + row, 1, 1), colour);
                }
            }
        }
        x += glyphWidth(glyph) + 1;
    }
    painter.restore();
}

} // namespace pixelfont
