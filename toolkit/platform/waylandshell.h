#pragma once
// The two requests a full-screen Wayland client needs that Qt 6.4 cannot make: full screen on
// the output the compositor chooses, and activation with the start-up token the launcher
// handed over. Both go out on Qt's own connection, for the window's own surface. Elsewhere
// (X11, Windows, a build without libwayland) they do nothing and say so.

#include <QByteArray>

class QWindow;

namespace WaylandShell {
// Call before the application object exists. The window is frameless and full screen, so a
// client-side decoration is never drawn; Qt's Wayland platform would still load its EGL
// integration at the first show only to ask whether it could draw one. The program paints
// with the raster engine into shared memory and opens no OpenGL context, so that load buys
// nothing: it costs start-up time and memory, and Mesa's EGL start-up leaves an allocation
// behind on some processors. A value the user set in the environment is left as it is.
void SkipDecorationProbe();

// Whether the program is a native Wayland client.
bool Active();

// Asks for full screen with no output named (xdg_toplevel.set_fullscreen(null)), so the
// compositor puts the window where the user is. Qt names the output of the window's screen,
// which before the window is shown is always the first. Needs the window's toplevel, which
// exists once the window is shown; false when the request could not be sent.
bool FullScreenWhereTheCompositorChooses(QWindow *window);

// Hands the compositor an activation token (xdg_activation_v1.activate) for the window's
// surface: with the launcher's start-up token, the compositor may give it the keyboard
// focus. False when the compositor offers no activation or nothing could be sent.
bool Activate(QWindow *window, const QByteArray &token);

// The start-up token the launcher put in the environment (XDG_ACTIVATION_TOKEN), taken out of
// it so no program started later reuses it. Empty when there is none.
QByteArray TakeStartupToken();
} // namespace WaylandShell
