#pragma once

class QColor;
class QPainter;

// A tiny hand-made bitmap font for the OS badges. Drawing the lettering dot by
// dot keeps the pictures identical on every machine, whatever fonts it has.
namespace pixelfont {

constexpr int kHeight = 6; // rows from the top of a capital to the baseline

// Width in dots of `text`, including the one-dot gaps between letters.
int textWidth(const char *text);

// Draws `text` with its top-left dot at (x, y), one logical pixel per dot.
void drawText(QPainter &painter, int x, int y, const char *text, const QColor &colour);

} // namespace pixelfont
