#pragma once
// Moving a child that fills its parent by copying the pixels in the window's backing store,
// where Qt's backing store cannot copy them itself. Qt 6.4's Wayland shared-memory store has no
// scroll: QWidget::scroll then repaints the whole parent, so every 20-pixel pan step repainted
// the whole view, a cost that grows with the screen. Here the pixels that stay in view are
// copied inside the buffer Qt will paint the next frame into, and only the strip that comes
// into view is repainted; the frame tells the compositor that the copied area changed.

#include <QPoint>

class QImage;
class QRegion;
class QWidget;

namespace BufferScroll {

// Whether moves go through MoveChild: on Wayland, whose backing store does not scroll. X11
// and Windows scroll through Qt.
bool Wanted();
// Turns MoveChild off (or on again) for the whole program: the benchmark compares.
void SetEnabled(bool enabled);

// Moves child by delta inside its parent. The parent's other children stay where they are and
// keep their pixels; what lies beneath them and moves is repainted where it shows through.
// False, with nothing done, when the window's buffer cannot be scrolled here (no buffer yet,
// a fractional pixel ratio, updates switched off).
bool MoveChild(QWidget *child, QPoint delta);

// Copies each pixel of dest (the image's pixels) from delta before it, as one move: every
// source pixel is read before any copy writes over it.
void CopyWithin(QImage &image, const QRegion &dest, QPoint delta);

} // namespace BufferScroll
