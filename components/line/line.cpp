/*
 * Draws one straight line across the control's rectangle and registers the control for a form
 * designer. Each setter ignores an unchanged value and otherwise stores it and invalidates; Paint
 * works out the end points from the current size, pen and direction. Registration is a chain of
 * callbacks: Initialize passes on the package's Register, which passes on the unit's.
 */
#include "line.h"

#include "forms.h"

void TLine::SetDirection(TLineDirection d)
{
    if (direction_ == d)
        return;
    direction_ = d;
    Invalidate();
}

void TLine::SetLineColour(TColor c)
{
    if (Canvas.Pen.Color() == c)
        return;
    Canvas.Pen.SetColor(c);
    Invalidate();
}

void TLine::SetLineWidth(int w)
{
    if (Canvas.Pen.Width() == w)
        return;
    Canvas.Pen.SetWidth(w);
    Invalidate();
}

void TLine::Paint()
{
    TGraphicControl::Paint();
    const int w = Width();
    const int h = Height();
    const int p = Canvas.Pen.Width();
    // C++ integer division truncates toward zero, so H = 0 gives row 0, not -1.
    switch (direction_) {
    case drLeftRight:
        // Both ends share one row: height 11 with pen width 3 gives (11 - 3) / 2 = 4.
        Canvas.MoveTo(0, (h - p) / 2);
        Canvas.LineTo(w, (h - p) / 2);
        break;
    case drUpDown:
        Canvas.MoveTo((w - p) / 2, 0);
        Canvas.LineTo((w - p) / 2, h);
        break;
    case drTopLeftBottomRight:
        Canvas.MoveTo(0, 0);
        Canvas.LineTo(w, h);
        break;
    case drTopRightBottomLeft:
        Canvas.MoveTo(w, 0);
        Canvas.LineTo(0, h);
        break;
    // A value outside the four directions adds nothing to the inherited painting.
    default: break;
    }
}

void line::Register()
{
    RegisterComponents(QStringLiteral("Additional"), {QStringLiteral("TLine")});
}

void TLinePKG::Register() { RegisterUnit(QStringLiteral("line"), &line::Register); }

void TLinePKG::Initialize() { RegisterPackage(QStringLiteral("TLinePKG"), &TLinePKG::Register); }
