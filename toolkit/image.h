#pragma once
// Pictures.

#include "graphiccontrol.h"

#include <QPixmap>

// A picture at natural size from the top-left corner, or stretched over the whole control.
class TImage : public TGraphicControl {
    Q_OBJECT
public:
    explicit TImage(QWidget *parent);
    void SetPicture(const QPixmap &p);
    // A built-in picture by name, decoded when it is first drawn or asked for: most of the
    // window's pictures are hidden or out of view at start.
    void SetBuiltInPicture(const QString &name);
    const QPixmap &Picture() const;
    bool Stretch() const { return stretch_; }
    void SetStretch(bool s);

protected:
    void Paint() override;

private:
    // The picture as drawn at a device pixel ratio: as it is when its own ratio matches and it
    // is not stretched; otherwise scaled once, smoothly, from the embedded copy straight to
    // the device pixels it covers (the control's size when stretched), and kept for later
    // paints (the minimap marker repaints at every pan step).
    const QPixmap &AtRatio(qreal ratio);
    // A picture without transparent pixels that covers the whole control hides what lies
    // beneath: Qt then leaves the parent's paint out there.
    void UpdateOpacity(const QPixmap &drawn);
    QString pictureName_;
    mutable QPixmap picture_;
    QPixmap scaled_;
    qint64 opacityOf_ = 0;
    bool stretch_ = false;
};
