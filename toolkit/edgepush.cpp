#include "edgepush.h"

#include <algorithm>
#include <cmath>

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

std::vector<TBorderEdge> BorderingEdges(const QRect &window, const std::vector<QRect> &others)
{
    std::vector<TBorderEdge> edges;
    const QRect &r = window;
    for (const QRect &o : others) {
        const int top = std::max(r.top(), o.top());
        const int bottom = std::min(r.bottom(), o.bottom());
        const int left = std::max(r.left(), o.left());
        const int right = std::min(r.right(), o.right());
        if (top <= bottom && o.left() == r.right() + 1)
            edges.push_back({TEdgeSide::Right, r.right() + 1, top, r.right() + 1, bottom + 1});
        if (top <= bottom && o.right() + 1 == r.left())
            edges.push_back({TEdgeSide::Left, r.left(), top, r.left(), bottom + 1});
        if (left <= right && o.top() == r.bottom() + 1)
            edges.push_back({TEdgeSide::Bottom, left, r.bottom() + 1, right + 1, r.bottom() + 1});
        if (left <= right && o.bottom() + 1 == r.top())
            edges.push_back({TEdgeSide::Top, left, r.top(), right + 1, r.top()});
    }
    return edges;
}

double BeyondEdge(TEdgeSide side, double dx, double dy)
{
    switch (side) {
    case TEdgeSide::Left: return -dx;
    case TEdgeSide::Right: return dx;
    case TEdgeSide::Top: return -dy;
    case TEdgeSide::Bottom: return dy;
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
} // namespace

bool OnEdge(const TBorderEdge &edge, const QRect &window, QPointF p)
{
    int x = 0;
    int y = 0;
    if (!PixelOf(p, &x, &y))
        return false;
    const bool alongY = y >= edge.y1 && y < edge.y2;
    const bool alongX = x >= edge.x1 && x < edge.x2;
    switch (edge.side) {
    case TEdgeSide::Left: return x == window.left() && alongY;
    case TEdgeSide::Right: return x == window.right() && alongY;
    case TEdgeSide::Top: return y == window.top() && alongX;
    case TEdgeSide::Bottom: return y == window.bottom() && alongX;
    }
    return false;
}

bool PastEdge(const TBorderEdge &edge, const QRect &window, QPointF p)
{
    int x = 0;
    int y = 0;
    if (!PixelOf(p, &x, &y))
        return false;
    const bool alongY = y >= edge.y1 && y < edge.y2;
    const bool alongX = x >= edge.x1 && x < edge.x2;
    switch (edge.side) {
    case TEdgeSide::Left: return x < window.left() && alongY;
    case TEdgeSide::Right: return x > window.right() && alongY;
    case TEdgeSide::Top: return y < window.top() && alongX;
    case TEdgeSide::Bottom: return y > window.bottom() && alongX;
    }
    return false;
}
