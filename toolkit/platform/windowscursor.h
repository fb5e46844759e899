#pragma once
// Windows only: the system's pointer query, kept in a file of its own so that <windows.h> and
// its macros (near, far, min, max) stay out of the toolkit's other files.

#include <QPoint>
#include <optional>

namespace Mouse {
// GetCursorPos: the pointer in device pixels of the virtual desktop, since Qt makes the program
// aware of each monitor's DPI. Nothing when the query fails (on the secure desktop, say).
std::optional<QPoint> SystemCursorPos();
} // namespace Mouse
