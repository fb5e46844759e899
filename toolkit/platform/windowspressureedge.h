#pragma once
// Windows only: the pressure edge. Where the window borders another monitor, ClipCursor holds
// the cursor on the window's last column or row while the window is active and shown; raw
// mouse input carries each motion pushed beyond it to the push accounting (TEdgePush), and a
// decisive push lifts the clip so that the next motion crosses. Kept in a file of its own so
// that <windows.h> stays out of the toolkit's other files.

class QWindow;

namespace WindowsPressureEdge {
// Holds the edges of `window` that border another monitor, from now on, as the window and
// the monitors change; the clip is lifted whenever the window cannot hold and when the
// program ends. False where raw mouse input cannot be had: the edges then let the cursor
// pass, as before.
bool Attach(QWindow *window);
} // namespace WindowsPressureEdge
