#include "edgepush.h"

#include <QScreen>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <optional>

void TEdgePush::Reset()
{
    inPush_ = false;
    released_ = false;
    pushed_ = 0;
}

void TEdgePush::SetCanHold(bool can)
{
    canHold_ = can;
    // Hidden or inactive, a push in progress ends: shown again, the edge holds anew.
    if (!can)
        Reset();
}

bool TEdgePush::Blocked(std::uint32_t push, double beyond, bool warp)
{
    if (!canHold_ || warp)
        return true;
    if (!inPush_ || push != push_) {
        Reset();
        inPush_ = true;
        push_ = push;
    }
    if (released_)
        return true;
    // Motion along the edge or back from it is no push; a value the platform cannot mean
    // (not a number) is none either.
    if (beyond > 0)
        pushed_ += beyond;
    released_ = pushed_ >= threshold_;
    return released_;
}

void TEdgePush::Left() { Reset(); }

TBorderingEdges BorderingEdges(const QRect &window, const std::vector<QRect> &others)
{
    TBorderingEdges out{window, {}};
    const QRect &r = window;
    for (const QRect &o : others) {
        if (r.isEmpty() || o.isEmpty())
            continue;
        const int top = std::max(r.top(), o.top());
        const int bottom = std::min(r.bottom(), o.bottom());
        const int left = std::max(r.left(), o.left());
        const int right = std::min(r.right(), o.right());
        if (top <= bottom && o.left() == r.right() + 1)
            out.edges.push_back({TBorderingEdge::Right, top, bottom});
        if (top <= bottom && o.right() + 1 == r.left())
            out.edges.push_back({TBorderingEdge::Left, top, bottom});
        if (left <= right && o.top() == r.bottom() + 1)
            out.edges.push_back({TBorderingEdge::Bottom, left, right});
        if (left <= right && o.bottom() + 1 == r.top())
            out.edges.push_back({TBorderingEdge::Top, left, right});
    }
    return out;
}

TBorderingEdges BorderingEdges(const QWindow *window)
{
    const QScreen *own = window ? window->screen() : nullptr;
    if (!own)
        return {};
    const double ratio = window->devicePixelRatio();
    const QPoint origin = own->geometry().topLeft();
    const QRect logical = window->geometry();
    const QRect r(origin + (logical.topLeft() - origin) * ratio, logical.size() * ratio);
    std::vector<QRect> others;
    for (const QScreen *other : own->virtualSiblings())
        if (other != own)
            others.emplace_back(other->geometry().topLeft(),
                                other->geometry().size() * other->devicePixelRatio());
    return BorderingEdges(r, others);
}

void TEdgeHold::SetEdges(const TBorderingEdges &edges, bool canHold)
{
    canHold_ = canHold;
    push_.SetCanHold(canHold);
    edges_ = canHold ? edges : TBorderingEdges{};
    if (!canHold) {
        released_ = false;
        onEdge_ = false;
    }
}

double BeyondEdge(TBorderingEdge::Side side, double dx, double dy)
{
    switch (side) {
    case TBorderingEdge::Left: return -dx;
    case TBorderingEdge::Right: return dx;
    case TBorderingEdge::Top: return -dy;
    case TBorderingEdge::Bottom: return dy;
    }
    return 0;
}

namespace {
// The pixel that holds p; nothing for not a number, or a place too far out to be a pixel.
bool PixelOf(QPointF p, int *x, int *y)
{
    if (!(std::abs(p.x()) < 1e9 && std::abs(p.y()) < 1e9))
        return false;
    *x = int(std::floor(p.x()));
    *y = int(std::floor(p.y()));
    return true;
}

// Where p lies across the edge's side: -1 inside the window short of its last column or row,
// 0 on it, 1 past it; nothing when p is outside the span another monitor shares.
std::optional<int> Across(const TBorderingEdge &e, const QRect &w, QPointF p)
{
    int x = 0;
    int y = 0;
    if (!PixelOf(p, &x, &y))
        return std::nullopt;
    const bool vertical = e.side == TBorderingEdge::Left || e.side == TBorderingEdge::Right;
    const int along = vertical ? y : x;
    if (along < e.from || along > e.to)
        return std::nullopt;
    auto sign = [](int v) { return v < 0 ? -1 : v > 0 ? 1 : 0; };
    switch (e.side) {
    case TBorderingEdge::Left: return sign(w.left() - x);
    case TBorderingEdge::Right: return sign(x - w.right());
    case TBorderingEdge::Top: return sign(w.top() - y);
    case TBorderingEdge::Bottom: return sign(y - w.bottom());
    }
    return std::nullopt;
}
} // namespace

bool OnEdge(const TBorderingEdge &edge, const QRect &window, QPointF p)
{
    return Across(edge, window, p) == 0;
}

bool PastEdge(const TBorderingEdge &edge, const QRect &window, QPointF p)
{
    return Across(edge, window, p) == 1;
}

void TEdgeHold::Moved(QPoint p, double dx, double dy, bool placed)
{
    if (!canHold_)
        return;
    bool onEdge = false;
    for (const TBorderingEdge &e : edges_.edges) {
        if (!OnEdge(e, edges_.window, QPointF(p)))
            continue;
        onEdge = true;
        // A placement is neither held nor counted: it stays where it was put.
        if (!placed && !released_ && push_.Blocked(pushId_, BeyondEdge(e.side, dx, dy)))
            released_ = true;
    }
    if (!onEdge) {
        if (onEdge_) {
            push_.Left();
            ++pushId_;
        }
        // Back on the window and off the edge: the next push is held again.
        if (released_ && edges_.window.contains(p))
            released_ = false;
    }
    onEdge_ = onEdge;
}
