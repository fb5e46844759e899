#include "framepainting.h"

// A one-pixel outline made of four filled edges. QPainter::drawRect, and with it qDrawShadeRect
// and qDrawPlainRect, drops the bottom-right corner pixel when the rectangle's top-left corner
// lies outside the paint device: a frame scrolled partly out of view then lost its corner in
// some repaints and kept it in others.
void DrawOutline(QPainter &p, const QRect &r, const QColor &c, const QRect &exposed)
{
    // Only the edges that reach the exposed part: a pan step exposes a thin strip.
    const QRect edges[] = {{r.left(), r.top(), r.width(), 1},
                           {r.left(), r.bottom(), r.width(), 1},
                           {r.left(), r.top(), 1, r.height()},
                           {r.right(), r.top(), 1, r.height()}};
    for (const QRect &edge : edges) {
        if (edge.intersects(exposed))
            p.fillRect(edge, c);
    }
}

// The sunken double line of frames and group boxes: a dark outline with a light one one pixel
// to the right and below, drawn over it.
void DrawEtchedFrame(QPainter &p, const QRect &r, const QPalette &pal, const QRect &exposed)
{
    DrawOutline(p, r.adjusted(0, 0, -1, -1), pal.color(QPalette::Dark), exposed);
    DrawOutline(p, r.adjusted(1, 1, 0, 0), pal.color(QPalette::Light), exposed);
}
