#pragma once
// Moving a child that fills its parent by copying the pixels in the window's backing store,
// where Qt's backing store cannot copy them itself. Qt's Wayland shared-memory store has no
// scroll (6.4 and 6.8 alike): QWidget::scroll then repaints the whole parent, so every 20-pixel
// pan step repainted the whole view, a cost that grows with the screen. Here the pixels that
// stay in view are copied inside the buffer Qt will paint the next frame into, and only the
// strip that comes into view is repainted; the frame tells the compositor that the copied area
// changed. Whether Qt scrolls is asked of the running Qt's backing store, not of its version.

#include <QPoint>

class QImage;
class QRegion;
class QWidget;

namespace BufferScroll {

// Who moves the pixels that stay in view at a move.
enum class Mover {
    Qt,      // the backing store scrolls them (X11, Windows, offscreen)
    Program, // Qt's store cannot, and the move is a whole number of device pixels: MoveChild
    Nobody,  // neither can (a move that falls between device pixels): the view is repainted
};
// For a move by delta in window, as the window's backing store answers now. Its first paint
// must have been made (the store has no buffer before).
Mover MoverFor(QWidget *window, QPoint delta);
// Whether the running Qt's backing store of window scrolls its pixels itself: a scroll of one
// pixel onto itself, asked once per store. The platform's answer, whatever Qt's version says.
bool QtScrolls(QWidget *window);
// Turns MoveChild off (or on again) for the whole program: the benchmark compares.
void SetEnabled(bool enabled);
// Makes MoveChild copy even where Qt scrolls itself: the tests check the copy on the
// offscreen platform, whose store scrolls.
void SetCopyWhereQtScrolls(bool on);

// Moves child by delta inside its parent, where the program moves the pixels (MoverFor). The
// parent's other children stay where they are and keep their pixels; what lies beneath them and
// moves is repainted where it shows through. False, with nothing done, when the program is not
// the one to move them or the window's buffer cannot be scrolled here (no buffer yet, a move
// between device pixels, updates switched off, a buffer of another ratio than the window's).
bool MoveChild(QWidget *child, QPoint delta);

// Copies each pixel of dest (the image's pixels) from delta before it, as one move: every
// source pixel is read before any copy writes over it.
void CopyWithin(QImage &image, const QRegion &dest, QPoint delta);

} // namespace BufferScroll
