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

class QWindow;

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

// A side of the window that lies against another monitor, in device pixels of the virtual
// desktop: where the pointer is to be held.
struct TBorderingEdge {
    enum Side { Left, Right, Top, Bottom };
    Side side;
    // The span along the edge that the other monitor shares, inclusive: rows for Left and
    // Right, columns for Top and Bottom.
    int from;
    int to;
};

// The window and its edges against other monitors, in device pixels.
struct TBorderingEdges {
    QRect window;
    std::vector<TBorderingEdge> edges;
};

// The edges of `window` that other monitors (`others`) touch from outside. A monitor that
// overlaps the window, or only meets it at a corner, borders nothing.
TBorderingEdges BorderingEdges(const QRect &window, const std::vector<QRect> &others);
// The same for a shown window among its screen's virtual siblings. Qt's logical coordinates
// start each screen at its device origin, so a screen's device rect is its origin and its
// size times its pixel ratio; nothing without a screen.
TBorderingEdges BorderingEdges(const QWindow *window);

// How far a motion (dx, dy) pushes out of the window across that side: positive outwards,
// zero or less for motion along it or back in.
double BeyondEdge(TBorderingEdge::Side side, double dx, double dy);

// Whether `p` (a fractional position, in the rectangles' coordinates) lies on the window's
// last column or row within the edge's span: where a held pointer sits. A fraction of a pixel
// counts as the pixel that holds it.
bool OnEdge(const TBorderingEdge &edge, const QRect &window, QPointF p);

// Whether `p` lies outside the window across that edge's span: where a motion the edge blocks
// would have taken the pointer.
bool PastEdge(const TBorderingEdge &edge, const QRect &window, QPointF p);

// The hold at the bordering edges as the pointer moves, where the platform holds the pointer
// by confining it (Windows): the push accounting, and whether the pointer is to be held now.
// A push let through stays let through until the pointer is back on the window, off the
// edge: only then is it held again.
class TEdgeHold {
public:
    explicit TEdgeHold(double threshold = TEdgePush::kThreshold) : push_(threshold) {}

    // The edges to hold from now on; none while the window cannot hold (hidden, minimised,
    // inactive), which also ends the push and forgets a release.
    void SetEdges(const TBorderingEdges &edges, bool canHold);
    // The pointer at `p` (device pixels) after a motion of (dx, dy) logical pixels. On a
    // held edge the motion beyond it counts; a placement (absolute input, a warp) never does.
    void Moved(QPoint p, double dx, double dy, bool placed = false);
    // A placement the hold kept from its target: the pointer is let through.
    void Release() { released_ = true; }

    // Whether the pointer is to be held now.
    bool Holding() const { return canHold_ && !edges_.edges.empty() && !released_; }
    const TBorderingEdges &Edges() const { return edges_; }

private:
    TBorderingEdges edges_;
    TEdgePush push_;
    bool canHold_ = false;
    bool released_ = false;
    bool onEdge_ = false;
    std::uint32_t pushId_ = 0;
};
