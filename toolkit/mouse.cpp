#include "mouse.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

#ifdef QUILLMERE_HAVE_XCB
#include <xcb/xcb.h>
#define QUILLMERE_HAVE_XCB 1
#endif

namespace Mouse {
namespace {
CursorProvider &Provider()
{
    static CursorProvider provider;
    return provider;
}

#ifdef QUILLMERE_HAVE_XCB
// One round trip to the X server. A failed query, or a pointer on another X screen, gives
// nothing rather than a made-up position.
std::optional<QPoint> X11CursorPos(xcb_connection_t *conn)
{
    const xcb_setup_t *setup = xcb_get_setup(conn);
    const xcb_screen_t *screen = xcb_setup_roots_iterator(setup).data;
    if (!screen)
        return std::nullopt;
    auto *reply = xcb_query_pointer_reply(conn, xcb_query_pointer(conn, screen->root), nullptr);
    if (!reply)
        return std::nullopt;
    const bool sameScreen = reply->same_screen;
    const QPoint device(reply->root_x, reply->root_y);
    free(reply);
    if (!sameScreen)
        return std::nullopt;
    const QScreen *primary = QGuiApplication::primaryScreen();
    const qreal ratio = primary ? primary->devicePixelRatio() : 1.0;
    return QPoint(qRound(device.x() / ratio), qRound(device.y() / ratio));
}
#endif
} // namespace

void SetCursorProvider(CursorProvider provider) { Provider() = std::move(provider); }

std::optional<QPoint> CursorPos()
{
    if (Provider())
        return Provider()();
#ifdef QUILLMERE_HAVE_XCB
    if (auto *x11 =
            qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr) {
        if (xcb_connection_t *conn = x11->connection())
            return X11CursorPos(conn);
    }
#endif
    if (QGuiApplication::platformName() == QLatin1String("wayland"))
        return std::nullopt; // Wayland does not tell a client where the pointer is.
    return QCursor::pos();
}
} // namespace Mouse
