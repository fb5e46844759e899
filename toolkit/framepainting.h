#pragma once
// Frame outlines and region-wise painting, shared by the controls that draw frames.

#include <QPainter>
#include <QPalette>
#include <QRegion>
#include <algorithm>
#include <cmath>

// Where a painter's logical pixels land on the device it paints (the backing store, or an
// image a control is rendered into), for drawing that fills whole device pixels. A place between
// device pixels (an odd one at 1.5) rounds half up, the same way on either side of the window's
// edge, as pictures are placed (TImage), so a line meets the picture it runs to and lands on the
// same device pixels however it was scrolled into view. A line of one pixel covers the same
// number of device pixels wherever it lies: at 1.5 two, where the paint engine would give one or
// two by position.
class DevicePixels {
public:
    explicit DevicePixels(const QPainter &p);
    // Whether the painter only scales and translates: otherwise nothing here applies.
    bool Exact() const { return exact_; }
    int X(qreal x) const { return int(std::floor(dx_ + x * sx_ + 0.5)); }
    int Y(qreal y) const { return int(std::floor(dy_ + y * sy_ + 0.5)); }
    // The device pixels a logical rectangle covers, its edges placed as above.
    QRect Snapped(const QRect &r) const
    {
        return QRect(QPoint(X(r.left()), Y(r.top())),
                     QPoint(X(r.left() + r.width()) - 1, Y(r.top() + r.height()) - 1));
    }
    // Device columns (rows) of a vertical (horizontal) line of the given logical width: the
    // width at the ratio, rounded half up, at least one.
    int Columns(int width) const { return std::max(1, int(std::floor(width * sx_ + 0.5))); }
    int Rows(int width) const { return std::max(1, int(std::floor(width * sy_ + 0.5))); }
    // Fills whole device pixels.
    void Fill(QPainter &p, const QRect &device, const QColor &c) const;

private:
    qreal sx_ = 1, sy_ = 1, dx_ = 0, dy_ = 0;
    bool exact_ = false;
};

// A one-pixel outline made of four filled edges, drawn only where it reaches `exposed`, inside
// r less `inset` outline widths on each side (the inner line of a double frame).
void DrawOutline(QPainter &p, const QRect &r, const QColor &c, const QRect &exposed,
                 const QMargins &inset = {});
// The sunken double line of frames and group boxes: a dark outline with a light one one pixel
// to the right and below, drawn over it.
void DrawEtchedFrame(QPainter &p, const QRect &r, const QPalette &pal, const QRect &exposed);

// Paints once per rectangle of the exposed region, each time clipped to that rectangle alone.
// Under a region of several rectangles (a pan step exposes a strip on each side of the minimap)
// Qt clips every fill scanline by scanline; under a single rectangle the clip costs nothing.
// A region of many small pieces (an expose under overlapping windows) is painted in one go:
// repeating every paint per piece would cost more than the clip. So is any region at a
// fractional device pixel ratio: Qt rounds a clip rectangle's size and the paint region's
// corners to device pixels differently, so a piece's clip could miss a seam column.
template <typename PaintPart>
void PaintByRectangle(QPainter &p, const QRegion &region, PaintPart paint)
{
    constexpr int kMostPieces = 8;
    // The ratio of the device actually painted on (the backing store, or an image the widget
    // is rendered into), which the painter's device, the widget, does not tell.
    const QTransform toDevice = p.deviceTransform();
    const bool wholeRatio = toDevice.type() <= QTransform::TxScale
                            && toDevice.m11() == std::floor(toDevice.m11())
                            && toDevice.m22() == std::floor(toDevice.m22());
    if (region.rectCount() <= 1 || region.rectCount() > kMostPieces || !wholeRatio) {
        paint(region.boundingRect());
        return;
    }
    for (const QRect &r : region) {
        // Each piece starts from the same painter state, as a single paint would.
        p.save();
        p.setClipRect(r);
        paint(r);
        p.restore();
    }
}
