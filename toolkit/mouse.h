#pragma once
// The pointer's screen position, asked of the platform at the moment of the call.

#include <QPoint>
#include <functional>
#include <optional>

class QEvent;
class QObject;
class QWindow;

namespace Mouse {
// Nothing when the platform cannot tell where the pointer is. The position is in the
// logical (device-independent) pixels that widget geometry uses. `near` is the window the
// caller lives in: on X11 the query goes to that window's screen, and its pixel ratio applies.
std::optional<QPoint> CursorPos(const QWindow *near = nullptr);

// Starts following the pointer in and out of the program's windows; called once the
// application object exists, before any window is shown.
void WatchPresence();

// Tests place the pointer through a provider; an empty one restores the real pointer.
using CursorProvider = std::function<std::optional<QPoint>()>;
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
class PointerPresence {
public:
    // Feed every event of the program's top-level windows.
    void Observe(const QObject *watched, const QEvent *event);
    void Entered() { inside_ = true; }
    void Left() { inside_ = false; }
    bool Known() const { return inside_; }

private:
    bool inside_ = false;
};
} // namespace Mouse
