#include "bufferscroll.h"

#include <QBackingStore>
#include <QCoreApplication>
#include <QExposeEvent>
#include <QGuiApplication>
#include <QImage>
#include <QPointer>
#include <QRegion>
#include <QWidget>
#include <QWindow>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

namespace BufferScroll {
namespace {

const char *const kPendingName = "quillmere-bufferscroll";

// What a window's moves left for its next frame: the area copied, which that frame must send
// to the compositor as changed although nothing repaints it, and the strips of the parent's
// own background still waiting for their paint (the parent does not move, so a second move
// before the frame must not copy them).
class Pending : public QObject {
public:
    explicit Pending(QWidget *window) : QObject(window), window_(window)
    {
        setObjectName(QLatin1String(kPendingName));
        window->installEventFilter(this);
    }
    static Pending *Of(QWidget *window)
    {
        if (auto *p = window->findChild<QObject *>(QLatin1String(kPendingName),
                                                   Qt::FindDirectChildrenOnly))
            return static_cast<Pending *>(p);
        return new Pending(window);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The frame: an expose of the copied area paints what is dirty and flushes that area
        // with it. The update request then goes on and finds nothing left to do.
        if (watched == window_ && event->type() == QEvent::UpdateRequest && !copied.isEmpty()) {
            QExposeEvent expose(copied);
            Clear();
            if (QWindow *handle = window_->windowHandle())
                QCoreApplication::sendEvent(handle, &expose);
        }
        return false;
    }
    void Clear()
    {
        copied = QRegion();
        parentStrips = QRegion();
        parent = nullptr;
    }

    QRegion copied;       // window coordinates
    QRegion parentStrips; // the parent's coordinates
    QPointer<QWidget> parent;
    // The backing store last asked whether it scrolls, and its answer.
    const QBackingStore *probed = nullptr;
    bool qtScrolls = false;

private:
    QWidget *window_;
};

// Marks r (w's coordinates) for repainting in w and in every widget above it there. update()
// alone leaves out the parts its opaque children cover, which moved too.
void Invalidate(QWidget *w, const QRegion &r)
{
    const QRegion own = r & w->rect();
    if (own.isEmpty())
        return;
    w->update(own);
    for (QObject *o : w->children()) {
        auto *c = qobject_cast<QWidget *>(o);
        if (c && !c->isWindow() && c->isVisible() && own.intersects(c->geometry()))
            Invalidate(c, own.translated(-c->pos()));
    }
}

// Device pixels of a region of window coordinates at a ratio: all that it touches, and those
// wholly inside it (within bounds). A fractional ratio puts a logical pixel's edge inside a
// device pixel; such a pixel belongs to neither side alone.
constexpr qreal kEpsilon = 1e-9;
QRegion Touched(const QRegion &r, qreal ratio)
{
    QRegion out;
    for (const QRect &rect : r) {
        const QPoint from(int(std::floor(rect.left() * ratio + kEpsilon)),
                          int(std::floor(rect.top() * ratio + kEpsilon)));
        const QPoint to(int(std::ceil((rect.right() + 1) * ratio - kEpsilon)),
                        int(std::ceil((rect.bottom() + 1) * ratio - kEpsilon)));
        out += QRect(from, to - QPoint(1, 1));
    }
    return out;
}
QRegion Inside(const QRegion &r, const QRect &bounds, qreal ratio)
{
    return Touched(bounds, ratio) - Touched(QRegion(bounds) - r, ratio);
}

bool Whole(qreal v) { return std::abs(v - std::round(v)) < kEpsilon; }

// The region and the logical pixels one pixel around it, on either axis.
QRegion Grown(const QRegion &r)
{
    return r | r.translated(1, 0) | r.translated(-1, 0) | r.translated(0, 1) | r.translated(0, -1);
}

} // namespace

// Rows are visited against the direction of the move, and the spans of a row likewise. A
// region's rectangles come in bands of one top and height, sorted by x.
void CopyWithin(QImage &image, const QRegion &dest, QPoint delta)
{
    const std::vector<QRect> rects(dest.begin(), dest.end());
    std::vector<std::pair<size_t, size_t>> bands;
    for (size_t i = 0; i < rects.size();) {
        size_t j = i;
        while (j < rects.size() && rects[j].y() == rects[i].y())
            ++j;
        bands.emplace_back(i, j);
        i = j;
    }
    const bool up = delta.y() > 0;
    const bool leftwards = delta.x() > 0;
    const qsizetype bytes = image.depth() / 8;
    const qsizetype stride = image.bytesPerLine();
    uchar *bits = image.bits();
    for (size_t n = 0; n < bands.size(); ++n) {
        const auto [begin, end] = bands[up ? bands.size() - 1 - n : n];
        const QRect &band = rects[begin];
        for (int k = 0; k < band.height(); ++k) {
            const int y = up ? band.bottom() - k : band.top() + k;
            uchar *row = bits + y * stride;
            const uchar *from = bits + (y - delta.y()) * stride;
            for (size_t m = begin; m < end; ++m) {
                const QRect &r = rects[leftwards ? end - 1 - (m - begin) : m];
                std::memmove(row + r.x() * bytes, from + (r.x() - delta.x()) * bytes,
                             size_t(r.width()) * size_t(bytes));
            }
        }
    }
}

namespace {
// The same copy from another image of the same layout, whose pixels are not written to.
void CopyBetween(QImage &image, const uchar *source, const QRegion &dest, QPoint delta)
{
    const qsizetype bytes = image.depth() / 8;
    const qsizetype stride = image.bytesPerLine();
    uchar *bits = image.bits();
    for (const QRect &r : dest) {
        for (int y = r.top(); y <= r.bottom(); ++y)
            std::memcpy(bits + y * stride + r.x() * bytes,
                        source + (y - delta.y()) * stride + (r.x() - delta.x()) * bytes,
                        size_t(r.width()) * size_t(bytes));
    }
}

bool enabled_ = true;
bool copyWhereQtScrolls_ = false;

// Whether the store has its buffer, the window's size, on screen: only then does its answer
// count.
bool Ready(QWidget *window)
{
    QBackingStore *store = window->backingStore();
    QWindow *handle = window->windowHandle();
    return store && handle && handle->isExposed() && store->size() == window->size()
           && store->paintDevice();
}
} // namespace

void SetEnabled(bool enabled) { enabled_ = enabled; }
void SetCopyWhereQtScrolls(bool on) { copyWhereQtScrolls_ = on; }

bool QtScrolls(QWidget *window)
{
    if (!Ready(window))
        return false;
    QBackingStore *store = window->backingStore();
    Pending *pending = Pending::Of(window);
    if (pending->probed != store) {
        // A pixel moved onto itself changes nothing where the store scrolls; a store that cannot
        // (Qt's Wayland shared-memory store, 6.4 and 6.8) says no.
        pending->qtScrolls = store->scroll(QRegion(0, 0, 1, 1), 0, 0);
        pending->probed = store;
    }
    return pending->qtScrolls;
}

Mover MoverFor(QWidget *window, QPoint delta)
{
    if (!enabled_ || !Ready(window))
        return Mover::Qt;
    const qreal ratio = window->windowHandle()->devicePixelRatio();
    const bool whole = Whole(delta.x() * ratio) && Whole(delta.y() * ratio);
    if (!copyWhereQtScrolls_ && QtScrolls(window))
        return whole ? Mover::Qt : Mover::Nobody;
    return whole ? Mover::Program : Mover::Nobody;
}

bool MoveChild(QWidget *child, QPoint delta)
{
    QWidget *parent = child->parentWidget();
    QWidget *window = child->window();
    if (!parent || !parent->updatesEnabled() || !child->updatesEnabled() || delta.isNull()
        || MoverFor(window, delta) != Mover::Program)
        return false;
    QBackingStore *store = window->backingStore();
    const QPaintDevice *device = store->paintDevice();
    // The buffer must be at the window's ratio: when the compositor has just asked for another
    // scale and the buffer is still at the old one, Qt repaints everything at the next frame.
    const qreal ratio = window->windowHandle()->devicePixelRatio();
    if (device->devType() != QInternal::Image || device->devicePixelRatioF() != ratio)
        return false;
    const QPoint shift = (QPointF(delta) * ratio).toPoint();
    const bool fractional = !Whole(ratio);

    Pending *pending = Pending::Of(window);
    if (pending->copied.isEmpty()) {
        // Whatever else waits to be painted (its update request is posted) is painted first,
        // so no stale pixel is copied.
        QCoreApplication::sendPostedEvents(window, QEvent::UpdateRequest);
    } else if (pending->parent != parent) {
        return false;
    }

    // The parent's part of the window moves, less its other children, which stay; those that
    // are not opaque show what moves beneath them and are repainted.
    const QPoint origin = parent->mapTo(window, QPoint());
    const QRegion area = QRect(QPoint(), parent->size()) & QRect(-origin, window->size());
    QRegion fixed, seeThrough;
    const auto stays = [&](const QWidget *w, QPoint offset) {
        const QRect r = w->geometry().translated(offset);
        fixed += r;
        if (!w->testAttribute(Qt::WA_OpaquePaintEvent) && !w->autoFillBackground())
            seeThrough += r;
    };
    for (QObject *o : parent->children()) {
        auto *w = qobject_cast<QWidget *>(o);
        if (w && w != child && !w->isWindow() && w->isVisible())
            stays(w, QPoint());
    }
    // So do the widgets in front of the parent or of its ancestors.
    for (const QWidget *w = parent; w != window; w = w->parentWidget()) {
        const QWidget *up = w->parentWidget();
        const QObjectList &siblings = up->children();
        const QPoint offset = -parent->mapTo(up, QPoint());
        for (qsizetype i = siblings.indexOf(const_cast<QWidget *>(w)) + 1; i < siblings.size();
             ++i) {
            auto *s = qobject_cast<QWidget *>(siblings.at(i));
            if (s && !s->isWindow() && s->isVisible())
                stays(s, offset);
        }
    }
    const QRegion moving = area - fixed;
    const QRegion copied =
        (moving & moving.translated(delta)) - pending->parentStrips.translated(delta);
    QRegion exposed = (moving - copied) | (seeThrough & area);
    // At a fractional ratio the device pixels on the copied area's edge are shared with what
    // lies beside it (the strip, the minimap): only those wholly inside are copied, and the
    // logical pixels on both sides of the edge are repainted, as a fresh paint lays them.
    if (fractional)
        exposed |= Grown(area - copied) & area;

    // Into the buffer the next frame is painted in: Qt picks it now, with the last frame's
    // pixels, and keeps it for that frame. An empty region clears nothing. While the compositor
    // still holds the last frame's buffer, Qt copies it whole into another; the pixels are then
    // taken from the last frame's buffer, which nothing writes to, in one pass.
    const QImage *last = static_cast<const QImage *>(store->paintDevice());
    const uchar *lastBits = last->constBits();
    const qsizetype lastStride = last->bytesPerLine();
    store->beginPaint(QRegion());
    auto *next = static_cast<QImage *>(store->paintDevice());
    const QRect bounds = next->rect() & next->rect().translated(shift);
    const QRegion dest =
        Inside(copied.translated(origin), QRect(QPoint(), window->size()), ratio) & bounds;
    if (next->constBits() == lastBits || next->bytesPerLine() != lastStride)
        CopyWithin(*next, dest, shift);
    else
        CopyBetween(*next, lastBits, dest, shift);
    store->endPaint();

    // Moved with updates off: Qt, unable to scroll, would repaint the whole parent.
    parent->setAttribute(Qt::WA_UpdatesDisabled, true);
    child->setAttribute(Qt::WA_UpdatesDisabled, true);
    child->move(child->pos() + delta);
    child->setAttribute(Qt::WA_UpdatesDisabled, false);
    parent->setAttribute(Qt::WA_UpdatesDisabled, false);

    pending->copied += copied.translated(origin);
    pending->parentStrips += exposed - child->geometry();
    pending->parent = parent;
    // A repaint asks for the frame itself; a move that exposes nothing asks here.
    if (exposed.isEmpty())
        QCoreApplication::postEvent(window, new QEvent(QEvent::UpdateRequest),
                                    Qt::LowEventPriority);
    else
        Invalidate(parent, exposed);
    return true;
}

} // namespace BufferScroll
