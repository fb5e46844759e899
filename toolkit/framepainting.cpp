#include "framepainting.h"

// A one-pixel outline made of four filled edges. QPainter::drawRect, and with it qDrawShadeRect
// and qDrawPlainRect, drops the bottom-right corner pixel when the rectangle's top-left corner
// lies outside the paint device: a frame scrolled partly out of view then lost its corner in
// some repaints and kept it in others.
// Each edge lies inside the rectangle's device pixels, against its own side, so the edges of
// nested outlines (a double frame) follow one another without a gap or an overlap at any ratio.
void DrawOutline(QPainter &p, const QRect &r, const QColor &c, const QRect &exposed,
                 const QMargins &inset)
{
    const DevicePixels grid(p);
    if (!grid.Exact()) {
        const QRect in = r.marginsRemoved(inset);
        for (const QRect &edge : {QRect(in.left(), in.top(), in.width(), 1),
                                  QRect(in.left(), in.bottom(), in.width(), 1),
                                  QRect(in.left(), in.top(), 1, in.height()),
                                  QRect(in.right(), in.top(), 1, in.height())})
            if (edge.intersects(exposed))
                p.fillRect(edge, c);
        return;
    }
    const int cols = grid.Columns(1), rows = grid.Rows(1);
    const QRect d = grid.Snapped(r).adjusted(inset.left() * cols, inset.top() * rows,
                                             -inset.right() * cols, -inset.bottom() * rows);
    // Only the edges that reach the exposed part: a pan step exposes a thin strip.
    const QRect shown = grid.Snapped(exposed).adjusted(-1, -1, 1, 1);
    const QRect edges[] = {{d.left(), d.top(), d.width(), rows},
                           {d.left(), d.bottom() + 1 - rows, d.width(), rows},
                           {d.left(), d.top(), cols, d.height()},
                           {d.right() + 1 - cols, d.top(), cols, d.height()}};
    for (const QRect &edge : edges) {
        if (edge.intersects(shown))
            grid.Fill(p, edge, c);
    }
}

// The sunken double line of frames and group boxes: a dark outline with a light one one pixel
// to the right and below, drawn over it.
void DrawEtchedFrame(QPainter &p, const QRect &r, const QPalette &pal, const QRect &exposed)
{
    DrawOutline(p, r, pal.color(QPalette::Dark), exposed, QMargins(0, 0, 1, 1));
    DrawOutline(p, r, pal.color(QPalette::Light), exposed, QMargins(1, 1, 0, 0));
}

DevicePixels::DevicePixels(const QPainter &p)
{
    const QTransform t = p.deviceTransform();
    exact_ = t.type() <= QTransform::TxScale && t.m11() > 0 && t.m22() > 0;
    if (exact_) {
        sx_ = t.m11();
        sy_ = t.m22();
        dx_ = t.dx();
        dy_ = t.dy();
    }
}

// Given in logical coordinates whose device edges fall on whole device pixels: the paint
// engine's rounding then has nothing to decide.
void DevicePixels::Fill(QPainter &p, const QRect &device, const QColor &c) const
{
    if (device.isEmpty())
        return;
    const QPointF from((device.left() - dx_) / sx_, (device.top() - dy_) / sy_);
    const QPointF to((device.right() + 1 - dx_) / sx_, (device.bottom() + 1 - dy_) / sy_);
    p.fillRect(QRectF(from, to), c);
}
