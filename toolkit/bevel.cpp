#include "bevel.h"

#include "framepainting.h"

void TBevel::Paint()
{
    // Lowered box: shadow on the outer top-left, light on the inner one.
    QPainter &p = *Canvas.Painter();
    DrawEtchedFrame(p, rect(), palette(), PaintRect());
}
