#pragma once
// Windowed containers: the panels, the group box and the form.

#include "control.h"

// Common ground of the windowed containers: opaque background, aligned children.
class TWinControl : public QWidget, public TControl {
    Q_OBJECT
public:
    explicit TWinControl(QWidget *parent);
    void SetColor(TColor c) override;

protected:
    void resizeEvent(QResizeEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void wheelEvent(QWheelEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
};

class TPanel : public TWinControl {
    Q_OBJECT
public:
    explicit TPanel(QWidget *parent);
    TBorderStyle BorderStyle() const { return border_; }
    void SetBorderStyle(TBorderStyle b);
    QMargins ClientInset() const override;
    // Aligned children sit inside the panel's one-pixel raised bevel.
    static constexpr int kBevelWidth = 1;
    int AlignedChildInset() const override { return kBevelWidth; }
    // The viewport: the workspace moves in it by scrolling, as long as no frame is in the way.
    bool ScrollsLargerChildren() const override { return border_ == bsNone; }

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    TBorderStyle border_ = bsNone;
};

class TGroupBox : public TWinControl {
    Q_OBJECT
public:
    explicit TGroupBox(QWidget *parent);
    QString Caption() const { return caption_; }
    void SetCaption(const QString &c);
    QMargins ClientInset() const override;

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    QString caption_;
};
