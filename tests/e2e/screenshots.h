// What the end-to-end tests know about the program's 1280x800 screen, and the pixel checks
// they judge screenshots with. Shared by the X11 and the Wayland tests, which see the same
// pixels through different servers.
#pragma once

#include "minimap.h"

#include <QElapsedTimer>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QTest>

#include <algorithm>
#include <functional>
#include <optional>

namespace e2e {

// ---- the 1280x800 test screen ----
const QRect kViewport(0, 0, 1280, 786);
const QRect kStrip(0, 786, 1280, 14);
const QRect kMiniMap(932, 610, 348, 176);
const QRect kMiniMapClient(934, 612, 344, 172);
const QPoint kStartOffset(-10, -10);
// Where the pointer rests while nothing is tested: it touches nothing in the start view, and
// lies away from every edge.
const QPoint kRest(700, 700);
const QSize kWorkspace(3114, 1820);
const QSize kMarker(138, 102);
constexpr int kEdgeStep = 20;

// ---- the frame the drag tests use, in workspace coordinates ----
const QRect kContainerGroup(2503, 229, 579, 354);
const QRect kContainer(2565, 317, 211, 177);
const QRect kDraggable(2873, 346, 156, 110);

// A minimap click at this client point brings the zoom demo into view.
const QPoint kZoomJump(342, 52);

// ---- colours ----
constexpr QRgb kWorkspaceBg = 0xFFEEEEEE;
constexpr QRgb kBlack = 0xFF000000;
constexpr QRgb kConnectedGreen = 0xFF008000;
constexpr QRgb kPinGrey = 0xFFCCCCCC;
constexpr QRgb kPinLight = 0xFFE6E6E6;

// Where a workspace point shows on screen for a given workspace offset: the group box's
// client area is inset (2, 16) from its corner.
inline QPoint Screen(QPoint workspace, QPoint offset) { return workspace + offset + QPoint(2, 16); }
inline QRect Screen(const QRect &workspace, QPoint offset)
{
    return workspace.translated(offset + QPoint(2, 16));
}
inline QPoint Workspace(QPoint screen, QPoint offset) { return screen - offset - QPoint(2, 16); }

struct MinimapJump {
    QPoint offset; // the workspace offset after the click
    QPoint marker; // the marker's top-left, in minimap client coordinates
};

// Where a minimap click takes the view: the marker is centred on the click, the offset
// scaled from it, and the marker placed again from the (truncated) offset.
inline MinimapJump JumpFor(QPoint client)
{
    const QPoint marker = client - QPoint(kMarker.width() / 2, kMarker.height() / 2);
    const QPoint offset = OffsetFromMarker(marker, kMiniMap.size(), kWorkspace);
    return {offset, MarkerFromOffset(offset, kMiniMap.size(), kWorkspace)};
}

// The offset at which panning right stops.
inline int RightPanBound(int left)
{
    while (left + kWorkspace.width() - kEdgeStep > kViewport.width())
        left -= kEdgeStep;
    return left;
}

// The drag tests' view: the zoom demo's minimap jump, then panned right to the bound.
inline QPoint DragViewOffset()
{
    return {RightPanBound(JumpFor(kZoomJump).offset.x()), JumpFor(kZoomJump).offset.y()};
}
// Workspace points of the drag: the drop on the container's middle, and an empty spot below it.
const QPoint kDropPoint(2670, 405);
const QPoint kBelowContainer(2670, 540);

// The pointer's stops on a straight drag from `from` to `to`, at most 20 pixels apart.
inline QList<QPoint> DragPath(QPoint from, QPoint to)
{
    const QPoint path = to - from;
    const int steps = (std::max(qAbs(path.x()), qAbs(path.y())) + 19) / 20;
    QList<QPoint> stops;
    for (int i = 1; i <= steps; ++i)
        stops << from + path * i / steps;
    return stops;
}

// ---- pixel checks ----
inline bool Near(QRgb a, QRgb b, int tolerance)
{
    return qAbs(qRed(a) - qRed(b)) <= tolerance && qAbs(qGreen(a) - qGreen(b)) <= tolerance
           && qAbs(qBlue(a) - qBlue(b)) <= tolerance;
}

inline int CountIf(const QImage &img, QRect area, const std::function<bool(QRgb)> &test)
{
    area &= img.rect();
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(img.constScanLine(y));
        for (int x = area.left(); x <= area.right(); ++x)
            n += test(line[x]) ? 1 : 0;
    }
    return n;
}

inline int CountNear(const QImage &img, const QRect &area, QRgb colour, int tolerance)
{
    return CountIf(img, area, [&](QRgb p) { return Near(p, colour, tolerance); });
}

inline QRect BoundingBox(const QImage &img, QRect area, const std::function<bool(QRgb)> &test)
{
    area &= img.rect();
    QRect box;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(img.constScanLine(y));
        for (int x = area.left(); x <= area.right(); ++x)
            if (test(line[x]))
                box |= QRect(x, y, 1, 1);
    }
    return box;
}

// Pixels that differ between two screenshots inside area, leaving out the skipped parts.
inline int Differences(const QImage &a, const QImage &b, QRect area, const QList<QRect> &skip = {})
{
    area &= a.rect() & b.rect();
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const auto *la = reinterpret_cast<const QRgb *>(a.constScanLine(y));
        const auto *lb = reinterpret_cast<const QRgb *>(b.constScanLine(y));
        for (int x = area.left(); x <= area.right(); ++x) {
            if (la[x] == lb[x])
                continue;
            bool skipped = false;
            for (const QRect &r : skip)
                skipped = skipped || r.contains(x, y);
            n += skipped ? 0 : 1;
        }
    }
    return n;
}

// Whether `after` shows the diagram of `before` moved by shift, judged on the part of the
// viewport both show outside the minimap. At least minContent of the compared pixels must
// be drawing, not bare workspace, so an empty stretch cannot match by chance. A few pixels
// may differ: group box corners cut by the screen edge are drawn a little differently,
// while a shift that is off by a pan step breaks the match along every drawn edge. Skipped
// areas are left out on both screens, like the minimap.
inline bool ShowsSameDiagram(const QImage &before, const QImage &after, QPoint shift,
                             int minContent = 300, const QList<QRect> &skip = {})
{
    constexpr int kMaxMismatch = 20;
    int content = 0;
    int mismatch = 0;
    for (int y = 0; y < kViewport.height(); ++y) {
        const int y2 = y + shift.y();
        if (y2 < 0 || y2 >= kViewport.height())
            continue;
        const auto *lb = reinterpret_cast<const QRgb *>(before.constScanLine(y));
        const auto *la = reinterpret_cast<const QRgb *>(after.constScanLine(y2));
        for (int x = 0; x < kViewport.width(); ++x) {
            const int x2 = x + shift.x();
            if (x2 < 0 || x2 >= kViewport.width() || kMiniMap.contains(x, y)
                || kMiniMap.contains(x2, y2))
                continue;
            if (std::any_of(skip.begin(), skip.end(),
                            [&](const QRect &r) { return r.contains(x, y) || r.contains(x2, y2); }))
                continue;
            if (lb[x] != la[x2] && ++mismatch > kMaxMismatch)
                return false;
            if (lb[x] != kWorkspaceBg)
                ++content;
        }
    }
    return content >= minContent;
}

// The offset change that took `before` to `after`, looked for along direction in whole pan
// steps (both axes step together on a diagonal).
inline std::optional<QPoint> FindPan(const QImage &before, const QImage &after, QPoint direction,
                                     const QList<QRect> &skip = {})
{
    for (int steps = 1; steps <= 64; ++steps) {
        const QPoint shift = direction * (kEdgeStep * steps);
        if (ShowsSameDiagram(before, after, shift, 300, skip))
            return shift;
    }
    return std::nullopt;
}

// The viewport marker tints what lies under it yellow.
inline bool IsMarkerTint(QRgb p)
{
    return qRed(p) >= 20 && qRed(p) > qBlue(p) + 6 && qGreen(p) > qBlue(p) + 6;
}

inline QString Describe(const QRect &r)
{
    return QStringLiteral("(%1,%2 %3x%4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// Why the marker in `after` is not where a minimap click at client point took it (within a
// pixel on every side, as far as the client area shows it); empty when it is.
inline QString MarkerMismatch(const QImage &after, QPoint client)
{
    const QRect expected =
        QRect(kMiniMapClient.topLeft() + JumpFor(client).marker, kMarker) & kMiniMapClient;
    const QRect found = BoundingBox(after, kMiniMapClient, IsMarkerTint);
    const bool near = qAbs(found.left() - expected.left()) <= 1
                      && qAbs(found.top() - expected.top()) <= 1
                      && qAbs(found.right() - expected.right()) <= 1
                      && qAbs(found.bottom() - expected.bottom()) <= 1;
    return near ? QString()
                : QStringLiteral("marker at %1, expected %2")
                      .arg(Describe(found), Describe(expected));
}

// Which edge line of a 1280x800 screenshot is mostly black, the compositor's background showing
// where the window does not cover the screen; empty when none is.
inline QString BlackEdge(const QImage &s)
{
    const QRect edges[] = {{0, 0, 1280, 1}, {0, 799, 1280, 1}, {0, 0, 1, 800}, {1279, 0, 1, 800}};
    for (const QRect &edge : edges)
        if (CountNear(s, edge, kBlack, 0) >= edge.width() * edge.height() / 2)
            return QStringLiteral("black along %1").arg(Describe(edge));
    return {};
}

// The rows of the compositor tests' edge push: a direction, and where the pointer rests before
// and after the push, two pixels inside the 1280x800 screen.
inline void AddEdgeRows()
{
    QTest::addColumn<QPoint>("direction");
    QTest::addColumn<QPoint>("off");
    QTest::newRow("right edge") << QPoint(1, 0) << QPoint(1277, 400);
    QTest::newRow("bottom edge") << QPoint(0, 1) << QPoint(400, 797);
    QTest::newRow("bottom-right corner") << QPoint(1, 1) << QPoint(1277, 797);
}

// Polls screenshots, pauseMs apart, until two in a row agree above the status strip (which
// blinks) and the latest one is ready.
inline bool WaitUntilStill(const std::function<QImage()> &shoot, int timeoutMs, int pauseMs,
                           const std::function<bool(const QImage &)> &ready = {})
{
    QImage previous;
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < timeoutMs) {
        const QImage s = shoot();
        if (!s.isNull() && (!ready || ready(s)) && !previous.isNull()
            && Differences(previous, s, kViewport) == 0)
            return true;
        previous = s;
        QTest::qWait(pauseMs);
    }
    return false;
}

// A screenshot of a screen at scale device pixels per logical pixel, reduced to the top-left
// device pixel of each logical one. Whole-pixel pans and jumps then compare exactly, and the
// checks above apply unchanged.
inline QImage LogicalPixels(const QImage &device, int scale)
{
    if (scale == 1 || device.isNull())
        return device;
    QImage logical(device.size() / scale, QImage::Format_RGB32);
    for (int y = 0; y < logical.height(); ++y) {
        const auto *in = reinterpret_cast<const QRgb *>(device.constScanLine(y * scale));
        auto *out = reinterpret_cast<QRgb *>(logical.scanLine(y));
        for (int x = 0; x < logical.width(); ++x)
            out[x] = in[x * scale] | 0xFF000000;
    }
    return logical;
}

// For screenshots that take long: push(holdMs) holds the pointer against an edge for holdMs
// and takes it off again; it is repeated, held longer each time, until a screenshot differs
// from before outside the minimap. Returns that screenshot, before when the view never moved,
// or a null image when input or a screenshot failed.
inline QImage PushUntilMoved(const std::function<bool(int)> &push,
                             const std::function<QImage()> &shoot, const QImage &before,
                             int timeoutMs = 30000)
{
    QElapsedTimer t;
    t.start();
    // At most a second at a time: about 62 steps, within what FindPan looks for.
    for (int holdMs = 250; t.elapsed() < timeoutMs; holdMs = std::min(holdMs * 2, 1000)) {
        if (!push(holdMs))
            return {};
        QImage after = shoot();
        if (after.isNull() || Differences(before, after, kViewport, {kMiniMap}) > 0)
            return after;
    }
    return before;
}

// Whether the program has painted: the screen is still and its middle is no longer the
// server's black.
inline bool WaitUntilPainted(const std::function<QImage()> &shoot, int timeoutMs = 10000)
{
    return WaitUntilStill(shoot, timeoutMs, 100,
                          [](const QImage &s) { return s.pixel(640, 400) != kBlack; });
}

} // namespace e2e

// A screenshot through the test's own Shot(), which must not fail.
#define E2E_SHOT(name)                                                                             \
    const QImage name = Shot();                                                                    \
    QVERIFY2(!name.isNull(), "screenshot failed")
