#pragma once
// The pressure edge on Wayland: where the window borders another output, the pointer is
// confined to the window (zwp_pointer_constraints_v1.confine_pointer), so that it stops on
// the window's last column or row and pushing there pans as at an outer edge; the relative
// pointer's deltas (zwp_relative_pointer_v1) carry each push to the push accounting
// (TEdgePush), and a decisive push ends the confinement so the pointer crosses. Once the
// pointer is back on the window, the confinement is asked for again.

class QWindow;

namespace WaylandPressureEdge {
// Holds the edges of `window` that border another output, from now on, as the window and the
// outputs change. False where it cannot: not Wayland, a build without libwayland, no seat, or
// a compositor without pointer constraints or relative pointers; the edges then let the
// pointer pass, as before. A compositor that never activates the confinement lets it pass too.
bool Attach(QWindow *window);
} // namespace WaylandPressureEdge
