#pragma once
// The pointer's screen position, asked of the platform at the moment of the call.

#include <QPoint>
#include <functional>
#include <optional>

namespace Mouse {
// Nothing when the platform cannot tell where the pointer is.
std::optional<QPoint> CursorPos();

// Tests place the pointer through a provider; an empty one restores the real pointer.
using CursorProvider = std::function<std::optional<QPoint>()>;
void SetCursorProvider(CursorProvider provider);
} // namespace Mouse
