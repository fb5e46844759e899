#pragma once
// The pressure edge on X11: where the window borders another monitor, an XFixes pointer
// barrier holds the pointer on the window's last column or row, XInput 2.3 barrier events
// carry each blocked motion to the push accounting (TEdgePush), and a decisive push lets the
// pointer through. Barriers hold relative device motion only: a warp passes.

class QWindow;

namespace X11PressureEdge {
// Holds the edges of `window` that border another monitor, from now on, as the window and
// the monitors change. False where it cannot: not X11, or a server without XFixes 5 or
// XInput 2.3; the edges then let the pointer pass, as before.
bool Attach(QWindow *window);
} // namespace X11PressureEdge
