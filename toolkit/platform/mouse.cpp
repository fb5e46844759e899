#include "mouse.h"

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QSinglePointEvent>
#include <QWindow>
#include <cmath>

#ifdef QUILLMERE_HAVE_XCB
#include <xcb/xcb.h>
#define QUILLMERE_HAVE_XCB 1
#endif
#ifdef Q_OS_WIN
#include "windowscursor.h"
#endif

namespace Mouse {
namespace {
CursorProvider &Provider()
{
    static CursorProvider provider;
    return provider;
}

// Watches the program's windows for the pointer leaving and coming back, from the first
// query on. The pointer counts as outside until the first event shows it over a window.
class PresenceFilter : public QObject {
public:
    explicit PresenceFilter(QObject *parent) : QObject(parent) {}
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        presence.Observe(watched, event);
        return false;
    }
    PointerPresence presence;
};

QPointer<PresenceFilter> &Presence()
{
    static QPointer<PresenceFilter> filter;
    return filter;
}

// The screen of `near`'s X screen whose device-pixel rectangle holds the point, for its
// pixel ratio and origin. Several monitors on one X screen are several QScreens.
const QScreen *ScreenAtDevicePoint(const QWindow *near, QPoint device)
{
    const QScreen *home =
        near && near->screen() ? near->screen() : QGuiApplication::primaryScreen();
    if (!home)
        return nullptr;
    for (const QScreen *s : home->virtualSiblings()) {
        const QRect g = s->geometry();
        const QRect deviceRect(g.topLeft(), g.size() * s->devicePixelRatio());
        if (deviceRect.contains(device))
            return s;
    }
    return home;
}

#ifdef QUILLMERE_HAVE_XCB
// One round trip to the X server, relative to the program's own window, so that the answer
// is in that window's root's coordinates whichever X screen the program runs on. A failed
// query, or a pointer on another X screen, gives nothing rather than a made-up position.
std::optional<QPoint> X11CursorPos(xcb_connection_t *conn, const QWindow *near)
{
    xcb_window_t window = near && near->handle() ? xcb_window_t(near->winId()) : 0;
    if (!window) {
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(conn)).data;
        if (!screen)
            return std::nullopt;
        window = screen->root;
    }
    auto *reply = xcb_query_pointer_reply(conn, xcb_query_pointer(conn, window), nullptr);
    if (!reply)
        return std::nullopt;
    const bool sameScreen = reply->same_screen;
    const QPoint device(reply->root_x, reply->root_y);
    free(reply);
    if (!sameScreen)
        return std::nullopt;
    const QScreen *screen = ScreenAtDevicePoint(near, device);
    if (!screen)
        return device;
    return DeviceToLogical(device, screen->geometry().topLeft(), screen->devicePixelRatio());
}
#endif

#ifdef Q_OS_WIN
// The system's cursor query gives device pixels of the whole desktop; Qt's own QCursor::pos()
// rounds them to logical pixels, which at a ratio above 2 puts the last device column one past
// the screen's last logical column.
std::optional<QPoint> WindowsCursorPos(const QWindow *near)
{
    const std::optional<QPoint> device = SystemCursorPos();
    const QScreen *screen = device ? ScreenAtDevicePoint(near, *device) : nullptr;
    if (!screen)
        return device;
    return DeviceToLogical(*device, screen->geometry().topLeft(), screen->devicePixelRatio());
}
#endif

const QWindow *AnyWindow()
{
    const auto windows = QGuiApplication::topLevelWindows();
    for (const QWindow *w : windows) {
        if (w->isVisible())
            return w;
    }
    return nullptr;
}
} // namespace

int DeviceToLogical(int device, int origin, double ratio)
{
    if (ratio <= 0)
        return device;
    // The small allowance keeps a device pixel that starts exactly on a logical boundary
    // (1.1 * 10 computed as 10.999...) in the pixel it starts.
    return origin + int(std::floor((device - origin) / ratio + 1e-9));
}

QPoint DeviceToLogical(QPoint device, QPoint origin, double ratio)
{
    return {DeviceToLogical(device.x(), origin.x(), ratio),
            DeviceToLogical(device.y(), origin.y(), ratio)};
}

QPoint PixelAt(QPointF position)
{
    return {int(std::floor(position.x())), int(std::floor(position.y()))};
}

void PointerPresence::Observe(const QObject *watched, const QEvent *event)
{
    if (!watched->isWindowType())
        return;
    const auto carried = [event]() -> std::optional<QPointF> {
        if (!event->isSinglePointEvent())
            return std::nullopt;
        return static_cast<const QSinglePointEvent *>(event)->globalPosition();
    };
    switch (event->type()) {
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease:
        position_ = carried();
        Entered();
        break;
    case QEvent::Enter:
    case QEvent::HoverEnter:
    case QEvent::HoverMove:
        // Qt drops a move to the position its last mouse event carried, even after a leave
        // and an enter elsewhere: only until the first mouse event does an enter's position
        // say more.
        if (!position_)
            position_ = carried();
        Entered();
        break;
    case QEvent::Leave:
    case QEvent::HoverLeave: Left(); break;
    default: break;
    }
}

std::optional<QPointF> PointerPresence::Position() const
{
    if (!inside_)
        return std::nullopt;
    return position_;
}

void WatchPresence()
{
    if (!Presence() && qApp) {
        Presence() = new PresenceFilter(qApp);
        qApp->installEventFilter(Presence());
    }
}

void SetCursorProvider(CursorProvider provider) { Provider() = std::move(provider); }

namespace {
// Where the platform says the pointer is, in logical pixels, fractional where it says so.
std::optional<QPointF> ReportedPos(const QWindow *near)
{
    if (Provider())
        return Provider()();
    if (!near)
        near = AnyWindow();
#ifdef QUILLMERE_HAVE_XCB
    if (auto *x11 =
            qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr) {
        if (xcb_connection_t *conn = x11->connection())
            return X11CursorPos(conn, near);
    }
#endif
#ifdef Q_OS_WIN
    if (QGuiApplication::platformName() == QLatin1String("windows"))
        return WindowsCursorPos(near);
#endif
    if (QGuiApplication::platformName() == QLatin1String("wayland")) {
        // The compositor reports the pointer only over the program's own surfaces, as
        // fractional positions that QCursor::pos() rounds; Qt keeps the last one after the
        // pointer leaves them.
        const PresenceFilter *filter = Presence();
        return filter ? filter->presence.Position() : std::nullopt;
    }
    return QCursor::pos();
}
} // namespace

std::optional<QPoint> CursorPos(const QWindow *near)
{
    const std::optional<QPointF> reported = ReportedPos(near);
    if (!reported)
        return std::nullopt;
    return PixelAt(*reported);
}
} // namespace Mouse
