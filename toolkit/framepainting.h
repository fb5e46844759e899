#pragma once
// Frame outlines and region-wise painting, shared by the controls that draw frames.

#include <QPainter>
#include <QPalette>
#include <QRegion>
#include <cmath>

// A one-pixel outline made of four filled edges, drawn only where it reaches `exposed`.
void DrawOutline(QPainter &p, const QRect &r, const QColor &c, const QRect &exposed);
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
