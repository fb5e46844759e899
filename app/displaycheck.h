#pragma once
#include <QByteArray>

// Start-up without a usable display: one clear line and exit code 1, instead of Qt's advice
// to reinstall followed by an abort that looks like a crash.

// Whether a display is named at all (DISPLAY, WAYLAND_DISPLAY, or a platform chosen by hand).
// Prints how to run on a virtual display when none is.
bool DisplayNamed();

// Until DisplayOpened(), Qt's messages are held back: if the platform cannot connect, they
// are replaced by one line naming the display, and the program exits with code 1.
void WatchDisplayOpening();
// The platform is up: the held messages are printed as they came, and Qt's messages go
// through unchanged from now on.
void DisplayOpened();

// The line printed when the display cannot be opened, from the environment it was read from.
QByteArray DisplayFailureLine(const QByteArray &platform, const QByteArray &display,
                              const QByteArray &waylandDisplay);
