#include "graphiccontrol.h"

#include "framepainting.h"

#include <QPaintEvent>

TGraphicControl::TGraphicControl(QWidget *parent) : QWidget(parent), TControl(this) {}

void TGraphicControl::paintEvent(QPaintEvent *e)
{
    // No clip to the control of its own: the part over the parent's frame is masked off
    // (ClipToParent), and Qt leaves it out of the paint region.
    QPainter p(this);
    Canvas.Begin(&p);
    PaintByRectangle(p, e->region(), [this](const QRect &r) {
        paintRect_ = r;
        Paint();
    });
    Canvas.End();
}

// Mouse events stop at the control that takes the pointer; none reaches the parent.
void TGraphicControl::mousePressEvent(QMouseEvent *e) { DispatchMousePress(e); }
void TGraphicControl::mouseReleaseEvent(QMouseEvent *e) { DispatchMouseRelease(e); }
void TGraphicControl::mouseMoveEvent(QMouseEvent *e) { DispatchMouseMove(e); }
