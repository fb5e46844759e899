#pragma once
// The pressure edge: where the window borders another monitor, the pointer is held on the
// window's last column or row, so that pushing there pans as at a screen's edge, and a
// decisive push lets it through. This is the push's accounting, the same on every platform;
// the platform layer holds the pointer, reports each blocked motion and lets it through when
// told.

#include <QPointF>
#include <QRect>

#include <cstdint>
#include <vector>

class TEdgePush {
public:
    // The motion beyond the held edge, in logical pixels, that lets the pointer through: well
    // beyond what a hand that only means to pan overshoots (a push that stops at the edge
    // adds a few pixels a motion event), and short enough that crossing to the other monitor
    // still feels like one deliberate move. About 100 was measured workable.
    static constexpr double kThreshold = 100;

    explicit TEdgePush(double threshold = kThreshold) : threshold_(threshold) {}

    // Whether the edge may hold at all: the window is shown, not minimised, and active.
    void SetCanHold(bool can);
    bool CanHold() const { return canHold_; }

    // A motion that the edge blocked, `beyond` logical pixels past it, in the push the
    // platform numbers `push` (X11's barrier event id; a new push after each leave). Returns
    // true when the pointer is to be let through: the push has added up to the threshold,
    // or the edge cannot hold now. A warp is never held and never counts.
    bool Blocked(std::uint32_t push, double beyond, bool warp = false);
    // The pointer moved back off the edge: the next push counts from nothing.
    void Left();

    // How far the current push has gone beyond the edge.
    double Pushed() const { return pushed_; }
    // Whether the current push has been let through.
    bool Released() const { return released_; }

private:
    void Reset();
    double threshold_;
    bool canHold_ = true;
    bool inPush_ = false;
    bool released_ = false;
    std::uint32_t push_ = 0;
    double pushed_ = 0;
};

// The sides of a window, as seen from inside it.
enum class TEdgeSide { Left, Right, Top, Bottom };

// A stretch of a window's edge that lies against another monitor, in the coordinates of the
// rectangles it was found from: the line just outside the window on that side (the pixels of
// the neighbouring monitor), from (x1, y1) to (x2, y2), each end one past the stretch's last
// pixel along the line, as X11's pointer barriers take it.
struct TBorderEdge {
    TEdgeSide side;
    int x1, y1, x2, y2;
};

// The stretches of `window`'s edges that touch one of `others` (the other monitors), in the
// order the monitors are given. A monitor that meets the window only at a corner, or lies a
// pixel or more away, borders nothing.
std::vector<TBorderEdge> BorderingEdges(const QRect &window, const std::vector<QRect> &others);

// How far a motion (dx, dy) pushes out of the window across that side: positive outwards,
// zero or less for motion along it or back in.
double BeyondEdge(TEdgeSide side, double dx, double dy);

// Whether `p` (a fractional position, in the rectangles' coordinates) lies on the window's
// last column or row at that stretch: where a held pointer sits. A fraction of a pixel counts
// as the pixel that holds it.
bool OnEdge(const TBorderEdge &edge, const QRect &window, QPointF p);

// Whether `p` lies outside the window across that stretch: where a motion the edge blocks
// would have taken the pointer.
bool PastEdge(const TBorderEdge &edge, const QRect &window, QPointF p);
