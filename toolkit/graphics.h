#pragma once
// Colours, fonts, pen and canvas: the drawing vocabulary the form's code is written in.

#include <QColor>
#include <QFont>
#include <QPainter>
#include <cstdint>

// A colour value holds red in the low byte, green in the next and blue in the third.
// System colours carry the high bit and are resolved through the design's palette.
using TColor = std::int32_t;

constexpr TColor clBlack = 0x000000;
constexpr TColor clNavy = 0x800000;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clGreen = 0x008000;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clBtnFace = static_cast<TColor>(0x8000000F);
constexpr TColor clWindow = static_cast<TColor>(0x80000005);
// "No colour of its own": the control is transparent.
constexpr TColor clNone = 0x1FFFFFFF;

constexpr TColor RGBToColor(int r, int g, int b) { return r | (g << 8) | (b << 16); }

QColor ColorToQColor(TColor c);

class QPalette;
// The light classic scheme the window was drawn for: black text on light grounds, with the
// classic frame shades (white highlight, 160 grey shadow, 105 grey dark shadow). System
// colours resolve to it, not to the desktop's scheme, so a dark desktop does not darken parts
// of a window whose workspace and pictures have fixed light colours.
const QPalette &DesignPalette();

enum class TFontStyle { Regular, Bold, Underline };

// The fonts the layout names. Default is the platform's user-interface font.
QFont DefaultFont();
QFont CourierNewFont(TFontStyle style = TFontStyle::Regular);
// The family CourierNewFont asks for, given the installed families.
QString CourierNewFamily(const QStringList &installed);

// A pen keeps width and colour between paints; its width is never below 1.
class TPen {
public:
    int Width() const { return width_; }
    void SetWidth(int w) { width_ = w < 1 ? 1 : w; }
    TColor Color() const { return color_; }
    void SetColor(TColor c) { color_ = c; }

private:
    int width_ = 1;
    TColor color_ = clBlack;
};

// A drawing surface with a pen. Painting happens only between Begin and End, which the
// owning control calls around its Paint.
class TCanvas {
public:
    TPen Pen;

    void Begin(QPainter *painter) { painter_ = painter; }
    void End() { painter_ = nullptr; }
    bool IsDrawing() const { return painter_ != nullptr; }
    QPainter *Painter() const { return painter_; }
    void MoveTo(int x, int y) { penPos_ = QPoint(x, y); }
    QPoint PenPos() const { return penPos_; }
    void LineTo(int x, int y);

private:
    QPainter *painter_ = nullptr;
    QPoint penPos_;
};
