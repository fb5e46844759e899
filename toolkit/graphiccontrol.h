#pragma once
// The windowless control: painted over its parent, through a canvas.

#include "control.h"

// A windowless control painted by its parent: no background of its own, so whatever lies
// beneath shows through, and it takes the pointer over its whole rectangle.
class TGraphicControl : public QWidget, public TControl {
    Q_OBJECT
public:
    explicit TGraphicControl(QWidget *parent);
    TCanvas Canvas;
    // Asks for a repaint of the control's rectangle, and so of what lies beneath it.
    virtual void Invalidate() { update(); }

protected:
    virtual void Paint() {}
    // The part being painted, while Paint runs.
    QRect PaintRect() const { return paintRect_; }
    void paintEvent(QPaintEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;

private:
    QRect paintRect_;
};
