#include "graphiccontrol.h"

#include "framepainting.h"

#include <QKeyEvent>
#include <QMouseEvent>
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

// Mouse events stop at the control that takes the pointer; none reaches the parent, but
// through a decorative control that has no handler (a connector line over the workspace).
void TGraphicControl::mousePressEvent(QMouseEvent *e)
{
    if (PassesPointerThrough()) {
        e->ignore();
        return;
    }
    DispatchMousePress(e);
}

void TGraphicControl::mouseReleaseEvent(QMouseEvent *e)
{
    if (PassesPointerThrough()) {
        e->ignore();
        return;
    }
    DispatchMouseRelease(e);
}

void TGraphicControl::mouseMoveEvent(QMouseEvent *e)
{
    if (PassesPointerThrough()) {
        e->ignore();
        return;
    }
    DispatchMouseMove(e);
}

// A control the keyboard reaches (SetTabStop) hears its keys: the arrows and the like through
// OnKeyDown, Space and Enter as a press, the rest (Esc) through OnKeyPress. Keys it has no
// handler for go on to its parent.
void TGraphicControl::keyPressEvent(QKeyEvent *e)
{
    if (DispatchKeyDown(e) || DispatchPressKey(e) || DispatchKeyPress(e)) {
        e->accept();
        return;
    }
    QWidget::keyPressEvent(e);
}

void TGraphicControl::focusInEvent(QFocusEvent *e)
{
    QWidget::focusInEvent(e);
    DispatchFocus(true);
}

void TGraphicControl::focusOutEvent(QFocusEvent *e)
{
    QWidget::focusOutEvent(e);
    DispatchFocus(false);
}
