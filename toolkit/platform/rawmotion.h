#pragma once
// Pointer moves anywhere on the screen, heard whichever window is in front and whoever holds
// a pointer grab: on X11 the X Input extension's raw motion, selected on the root windows.
// A Wayland compositor offers nothing of the kind, nor does an X server without XInput 2.
// Raw motion carries no position and no event is sent for a pointer warp (XWarpPointer):
// a warp is heard only as the motion event of the window it lands in.

#include <QObject>

class TRawMotion : public QObject {
    Q_OBJECT
public:
    explicit TRawMotion(QObject *parent = nullptr) : QObject(parent) {}
    // The application's listener, started on first use; nullptr where raw motion cannot be
    // heard, and the caller has to poll instead.
    static TRawMotion *Listen();
    // What a raw motion event does; also the seam through which tests move the pointer.
    void Heard() { emit Moved(); }

signals:
    // The pointer moved, somewhere on the screen.
    void Moved();
};
