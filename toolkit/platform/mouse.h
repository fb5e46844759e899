#pragma once
// The pointer's screen position, asked of the platform at the moment of the call.

#include <QPoint>
#include <QPointF>
#include <functional>
#include <optional>

class QEvent;
class QObject;
class QWindow;

namespace Mouse {
// Nothing when the platform cannot tell where the pointer is. The position is the logical
// (device-independent) pixel that holds the pointer, on every platform: the platform's
// report, fractional on Wayland, goes through PixelAt. `near` is the window the caller lives
// in: on X11 the query goes to that window's screen, and its pixel ratio applies.
std::optional<QPoint> CursorPos(const QWindow *near = nullptr);

// The pixel that holds a fractional position: its floor on both axes. Rounding would read a
// pointer stopped on the last column's right half (x = 1279.5 of 1280) as one past it.
QPoint PixelAt(QPointF position);

// Starts following the pointer in and out of the program's windows; called once the
// application object exists, before any window is shown.
void WatchPresence();

// Tests place the pointer through a provider, in fractional logical pixels as a platform
// reports it (CursorPos takes the pixel that holds it); an empty one restores the real
// pointer.
using CursorProvider = std::function<std::optional<QPointF>()>;
void SetCursorProvider(CursorProvider provider);

// The logical pixel that holds a device pixel, along one axis of a screen whose top-left
// corner lies at `origin` (device and logical coordinates share the origin) and which has
// `ratio` device pixels per logical pixel. Rounding instead would put the last device
// column of a HiDPI screen one past the last logical column.
int DeviceToLogical(int device, int origin, double ratio);
QPoint DeviceToLogical(QPoint device, QPoint origin, double ratio);

// Whether the position a display server reports for the pointer is current. A Wayland
// compositor tells a client where the pointer is only while it is over one of the client's
// surfaces; after it leaves, Qt keeps reporting the last position, which may lie on an edge
// line. From a leave of the window until the pointer is back, the position is unknown.
// Meanwhile the position of the last pointer event is kept as sent, fractional: Qt's own
// pointer position (the last mouse event's) is rounded to whole pixels.
class PointerPresence {
public:
    // Feed every event of the program's top-level windows.
    void Observe(const QObject *watched, const QEvent *event);
    void Entered() { inside_ = true; }
    void Left() { inside_ = false; }
    bool Known() const { return inside_; }
    // The screen position the last mouse event carried (before the first, the enter's), while
    // it is current.
    std::optional<QPointF> Position() const;

private:
    bool inside_ = false;
    std::optional<QPointF> position_;
};
} // namespace Mouse
