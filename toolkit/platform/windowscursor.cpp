/*
 * Asks Windows for the pointer position and turns a failed query into an empty optional.
 */
#include "windowscursor.h"

#include <windows.h>

namespace Mouse {
std::optional<QPoint> SystemCursorPos()
{
    POINT p;
    if (!GetCursorPos(&p))
        return std::nullopt;
    return QPoint(int(p.x), int(p.y));
}
} // namespace Mouse
