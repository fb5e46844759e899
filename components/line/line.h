#pragma once
// TLine: a windowless control drawing one straight line across its own rectangle.

#include "graphiccontrol.h"

#include <cstdint>

enum TLineDirection : std::int32_t {
    drLeftRight,
    drUpDown,
    drTopLeftBottomRight,
    drTopRightBottomLeft
};

class TLine : public TGraphicControl {
    Q_OBJECT
public:
    using TGraphicControl::TGraphicControl;

    TLineDirection Direction() const { return direction_; }
    void SetDirection(TLineDirection d);
    // Width and colour live in the canvas pen, nowhere else.
    TColor LineColour() const { return Canvas.Pen.Color(); }
    void SetLineColour(TColor c);
    int LineWidth() const { return Canvas.Pen.Width(); }
    void SetLineWidth(int w);
    // A connector carries no text and takes no action: assistive technology leaves it out.
    bool Decorative() const override { return true; }

protected:
    void Paint() override;

private:
    TLineDirection direction_ = drLeftRight;
};

namespace line {
// Offers TLine on the "Additional" palette page of a form designer.
void Register();
} // namespace line

namespace TLinePKG {
void Register();
// Records the package in the list of registered packages; run once at program start.
void Initialize();
} // namespace TLinePKG
