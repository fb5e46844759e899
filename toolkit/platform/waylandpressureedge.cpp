#include "waylandpressureedge.h"

#include "edgepush.h"
#include "waylandshell.h"

#include <QGuiApplication>
#include <QWindow>

#ifdef QUILLMERE_HAVE_WAYLAND
#include <QAbstractEventDispatcher>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <cstring>
#include <qpa/qplatformnativeinterface.h>
#include <vector>
#include <wayland-client.h>

namespace {
// pointer-constraints-unstable-v1 and relative-pointer-unstable-v1, written out here as
// waylandshell.cpp writes out xdg-activation: four small interfaces, of which the program
// sends five requests and hears three events, so the protocol files and their generator are
// not needed to build, and the builds without Wayland stay as they are.
const wl_interface *kNoTypes[] = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
const wl_interface *kRegionType[] = {&wl_region_interface};

const wl_message kConfinedRequests[] = {{"destroy", "", kNoTypes},
                                        {"set_region", "?o", kRegionType}};
const wl_message kConfinedEvents[] = {{"confined", "", kNoTypes}, {"unconfined", "", kNoTypes}};
const wl_interface kConfinedPointerInterface = {"zwp_confined_pointer_v1", 1, 2,
                                                kConfinedRequests,         2, kConfinedEvents};

// Named by lock_pointer's signature only; the program never locks the pointer.
const wl_message kLockedRequests[] = {{"destroy", "", kNoTypes},
                                      {"set_cursor_position_hint", "ff", kNoTypes},
                                      {"set_region", "?o", kRegionType}};
const wl_message kLockedEvents[] = {{"locked", "", kNoTypes}, {"unlocked", "", kNoTypes}};
const wl_interface kLockedPointerInterface = {"zwp_locked_pointer_v1", 1, 3,
                                              kLockedRequests,         2, kLockedEvents};

const wl_interface *kConstraintTypes[] = {&kLockedPointerInterface,
                                          &wl_surface_interface,
                                          &wl_pointer_interface,
                                          &wl_region_interface,
                                          nullptr,
                                          &kConfinedPointerInterface,
                                          &wl_surface_interface,
                                          &wl_pointer_interface,
                                          &wl_region_interface,
                                          nullptr};
const wl_message kConstraintsRequests[] = {{"destroy", "", kNoTypes},
                                           {"lock_pointer", "noo?ou", kConstraintTypes},
                                           {"confine_pointer", "noo?ou", kConstraintTypes + 5}};
const wl_interface kPointerConstraintsInterface = {"zwp_pointer_constraints_v1", 1, 3,
                                                   kConstraintsRequests,         0, nullptr};

const wl_message kRelativeRequests[] = {{"destroy", "", kNoTypes}};
const wl_message kRelativeEvents[] = {{"relative_motion", "uuffff", kNoTypes}};
const wl_interface kRelativePointerInterface = {"zwp_relative_pointer_v1", 1, 1,
                                                kRelativeRequests,         1, kRelativeEvents};

const wl_interface *kRelativeManagerTypes[] = {&kRelativePointerInterface, &wl_pointer_interface};
const wl_message kRelativeManagerRequests[] = {
    {"destroy", "", kNoTypes}, {"get_relative_pointer", "no", kRelativeManagerTypes}};
const wl_interface kRelativeManagerInterface = {"zwp_relative_pointer_manager_v1", 1, 2,
                                                kRelativeManagerRequests,          0, nullptr};

// Every interface above has its destructor at opcode 0.
constexpr uint32_t kDestroy = 0;
constexpr uint32_t kConfinePointer = 2;
constexpr uint32_t kGetRelativePointer = 1;
constexpr uint32_t kLifetimePersistent = 2;
// Events.
constexpr uint32_t kPointerEnter = 0;
constexpr uint32_t kPointerLeave = 1;
constexpr uint32_t kPointerMotion = 2;
constexpr uint32_t kRelativeMotion = 0;
constexpr uint32_t kConfined = 0;
constexpr uint32_t kUnconfined = 1;

QPlatformNativeInterface *Native() { return QGuiApplication::platformNativeInterface(); }

void *IntegrationResource(const char *name)
{
    QPlatformNativeInterface *native = Native();
    return native ? native->nativeResourceForIntegration(QByteArray(name)) : nullptr;
}

struct Globals {
    uint32_t constraints = 0;
    uint32_t relative = 0;
    uint32_t seat = 0;
    uint32_t seatVersion = 0;
    // GNOME's compositor (the one that offers GTK's shell protocol).
    bool gnome = false;
};

void Global(void *data, wl_registry *, uint32_t name, const char *interface, uint32_t version)
{
    auto *globals = static_cast<Globals *>(data);
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && globals->seat == 0) {
        globals->seat = name;
        globals->seatVersion = version;
    } else if (std::strcmp(interface, kPointerConstraintsInterface.name) == 0)
        globals->constraints = name;
    else if (std::strcmp(interface, kRelativeManagerInterface.name) == 0)
        globals->relative = name;
    else if (std::strcmp(interface, "gtk_shell1") == 0)
        globals->gnome = true;
}

void GlobalRemoved(void *, wl_registry *, uint32_t) {}

const wl_registry_listener kRegistryListener = {Global, GlobalRemoved};

void Destroy(wl_proxy *proxy)
{
    if (proxy)
        wl_proxy_marshal_flags(proxy, kDestroy, nullptr, wl_proxy_get_version(proxy),
                               WL_MARSHAL_FLAG_DESTROY);
}

// The objects of this class live on an event queue of their own, on Qt's connection: Qt reads
// the connection (on its event thread, or the main one) and so also fills this queue, but it
// dispatches only its own. A socket notifier of ours would race Qt for the reads; instead
// this queue is dispatched on the main thread whenever the event loop is about to wait
// again: every read of Qt's wakes the main thread (Qt dispatches its own queue there), and
// after that wake-up's events comes aboutToBlock. So events of ours wait at most for the end
// of the wake-up that read them, and Qt never sees them.
//
// Each object takes its events through a dispatcher rather than a listener: a listener must
// have a function for every event of the object's version, and this code need hear only a few.
//
// The seat is bound anew from the registry, the first one announced, as Qt's default seat is:
// a pointer may be asked of a seat only while it has the pointer capability (a compositor may
// end the connection otherwise), and only a seat object of our own hears the capabilities.
class TWaylandPressureEdge : public QObject {
public:
    TWaylandPressureEdge(QWindow *window, wl_display *display, wl_event_queue *queue,
                         wl_proxy *constraints, wl_proxy *relativeManager, wl_proxy *seat)
        : QObject(window), window_(window), display_(display), queue_(queue),
          constraints_(constraints), relativeManager_(relativeManager), seat_(seat)
    {
        wl_proxy_add_dispatcher(seat_, &TWaylandPressureEdge::SeatEvent, this, nullptr);

        connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this,
                &TWaylandPressureEdge::Dispatch);
        update_.setSingleShot(true);
        update_.setInterval(0);
        connect(&update_, &QTimer::timeout, this, &TWaylandPressureEdge::Update);
        const auto later = [this] { update_.start(); };
        connect(window, &QWindow::activeChanged, this, later);
        connect(window, &QWindow::visibilityChanged, this, later);
        connect(window, &QWindow::widthChanged, this, later);
        connect(window, &QWindow::heightChanged, this, later);
        connect(window, &QWindow::screenChanged, this, later);
        connect(qGuiApp, &QGuiApplication::screenAdded, this, later);
        connect(qGuiApp, &QGuiApplication::screenRemoved, this, later);
        // An output that moves changes what borders the window, though not the window.
        const auto follow = [this, later](QScreen *screen) {
            connect(screen, &QScreen::geometryChanged, this, later);
        };
        for (QScreen *screen : QGuiApplication::screens())
            follow(screen);
        connect(qGuiApp, &QGuiApplication::screenAdded, this, follow);
        // The window's surface comes and goes with its exposure.
        window->installEventFilter(this);
        later();
    }
    ~TWaylandPressureEdge() override
    {
        // The connection is gone once the application is, and every object with it.
        if (!qGuiApp)
            return;
        DropPointer();
        if (wl_proxy_get_version(seat_) >= WL_SEAT_RELEASE_SINCE_VERSION)
            wl_seat_release(reinterpret_cast<wl_seat *>(seat_));
        else
            wl_proxy_destroy(seat_);
        Destroy(relativeManager_);
        Destroy(constraints_);
        wl_display_flush(display_);
        wl_event_queue_destroy(queue_);
    }

    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Expose || event->type() == QEvent::Hide)
            update_.start();
        return false;
    }

private:
    // A pointer of our own from the seat, while it has one: it hears the same motion as Qt's,
    // on our queue.
    void TakePointer()
    {
        if (pointer_)
            return;
        pointer_ =
            reinterpret_cast<wl_proxy *>(wl_seat_get_pointer(reinterpret_cast<wl_seat *>(seat_)));
        wl_proxy_add_dispatcher(pointer_, &TWaylandPressureEdge::PointerEvent, this, nullptr);
        relative_ = wl_proxy_marshal_flags(
            relativeManager_, kGetRelativePointer, &kRelativePointerInterface,
            wl_proxy_get_version(relativeManager_), 0, nullptr, pointer_);
        wl_proxy_add_dispatcher(relative_, &TWaylandPressureEdge::RelativeEvent, this, nullptr);
        dirty_ = true;
        Confine();
    }
    void DropPointer()
    {
        if (!pointer_)
            return;
        Unconfine();
        Destroy(relative_);
        relative_ = nullptr;
        // wl_pointer.release from version 3 on; before it the pointer has no destructor.
        if (wl_proxy_get_version(pointer_) >= WL_POINTER_RELEASE_SINCE_VERSION)
            wl_pointer_release(reinterpret_cast<wl_pointer *>(pointer_));
        else
            wl_proxy_destroy(pointer_);
        pointer_ = nullptr;
        LeftWindow();
        dirty_ = true;
    }
    static int SeatEvent(const void *self, void *, uint32_t opcode, const wl_message *,
                         wl_argument *args)
    {
        auto *edge =
            const_cast<TWaylandPressureEdge *>(static_cast<const TWaylandPressureEdge *>(self));
        constexpr uint32_t kCapabilities = 0;
        if (opcode == kCapabilities) {
            if (args[0].u & WL_SEAT_CAPABILITY_POINTER)
                edge->TakePointer();
            else
                edge->DropPointer();
        }
        return 0;
    }
    static int PointerEvent(const void *self, void *, uint32_t opcode, const wl_message *,
                            wl_argument *args)
    {
        auto *edge =
            const_cast<TWaylandPressureEdge *>(static_cast<const TWaylandPressureEdge *>(self));
        switch (opcode) {
        case kPointerEnter:
            edge->Entered(args[1].o, wl_fixed_to_double(args[2].f), wl_fixed_to_double(args[3].f));
            break;
        case kPointerLeave: edge->LeftWindow(); break;
        case kPointerMotion:
            edge->Moved(wl_fixed_to_double(args[1].f), wl_fixed_to_double(args[2].f));
            break;
        default: break;
        }
        return 0;
    }
    static int RelativeEvent(const void *self, void *, uint32_t opcode, const wl_message *,
                             wl_argument *args)
    {
        auto *edge =
            const_cast<TWaylandPressureEdge *>(static_cast<const TWaylandPressureEdge *>(self));
        if (opcode == kRelativeMotion)
            edge->Pushed(wl_fixed_to_double(args[2].f), wl_fixed_to_double(args[3].f));
        return 0;
    }
    static int ConfinedEvent(const void *self, void *, uint32_t opcode, const wl_message *,
                             wl_argument *)
    {
        auto *edge =
            const_cast<TWaylandPressureEdge *>(static_cast<const TWaylandPressureEdge *>(self));
        if (opcode == kConfined || opcode == kUnconfined)
            edge->active_ = opcode == kConfined;
        return 0;
    }

    void Dispatch()
    {
        if (broken_)
            return;
        // A broken connection is Qt's to report; nothing more is sent or dispatched here.
        if (wl_display_dispatch_queue_pending(display_, queue_) < 0) {
            broken_ = true;
            return;
        }
        if (dirty_) {
            dirty_ = false;
            wl_display_flush(display_);
        }
    }

    wl_surface *Surface() const
    {
        QPlatformNativeInterface *native = Native();
        return native && window_ && window_->handle() ? static_cast<wl_surface *>(
                   native->nativeResourceForWindow(QByteArrayLiteral("surface"), window_))
                                                      : nullptr;
    }

    // The confinement holds the pointer anywhere in the window; it stops at the window's edge,
    // and where that edge is an outer one the output's edge would have stopped it anyway.
    void Confine()
    {
        if (confined_ || broken_ || !pointer_ || edges_.empty() || waitBack_)
            return;
        wl_surface *surface = Surface();
        if (!surface || surface == misplaced_)
            return;
        confined_ =
            wl_proxy_marshal_flags(constraints_, kConfinePointer, &kConfinedPointerInterface,
                                   wl_proxy_get_version(constraints_), 0, nullptr, surface,
                                   pointer_, nullptr, kLifetimePersistent);
        if (!confined_)
            return;
        confinedSurface_ = surface;
        wl_proxy_add_dispatcher(confined_, &TWaylandPressureEdge::ConfinedEvent, this, nullptr);
        dirty_ = true;
    }
    void Unconfine()
    {
        if (!confined_)
            return;
        Destroy(confined_);
        confined_ = nullptr;
        confinedSurface_ = nullptr;
        active_ = false;
        dirty_ = true;
    }

    // The window's place on the desktop: a Wayland client learns only which outputs its
    // surface is on, so the edges are known where the window covers its screen (full screen,
    // as the program runs), and nothing is held otherwise.
    void Update()
    {
        const bool canHold = window_ && window_->isExposed() && window_->isActive()
                             && window_->visibility() != QWindow::Minimized
                             && window_->visibility() != QWindow::Hidden;
        std::vector<TBorderingEdge> edges;
        QRect rect;
        const QScreen *own = window_ ? window_->screen() : nullptr;
        if (canHold && own && own->geometry().size() == window_->size()) {
            rect = own->geometry();
            std::vector<QRect> others;
            for (const QScreen *other : own->virtualSiblings())
                if (other != own)
                    others.push_back(other->geometry());
            edges = BorderingEdges(rect, others).edges;
        }
        wl_surface *surface = canHold ? Surface() : nullptr;
        // Qt sends many an exposure that changes nothing here: a push in progress goes on.
        if (canHold == push_.CanHold() && rect == rect_ && surface == surface_
            && SameEdges(edges, edges_))
            return;
        push_.Left();
        push_.SetCanHold(canHold);
        atEdge_ = -1;
        edges_ = std::move(edges);
        rect_ = rect;
        surface_ = surface;
        // A surface Qt made anew (the window hidden and shown) needs a confinement of its own.
        if (edges_.empty() || confinedSurface_ != surface_)
            Unconfine();
        Confine();
        if (onWindow_)
            Track();
        if (dirty_) {
            dirty_ = false;
            wl_display_flush(display_);
        }
    }
    static bool SameEdges(const std::vector<TBorderingEdge> &a,
                          const std::vector<TBorderingEdge> &b)
    {
        return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                          [](const TBorderingEdge &x, const TBorderingEdge &y) {
                              return x.side == y.side && x.from == y.from && x.to == y.to;
                          });
    }

    void Entered(void *surface, double x, double y)
    {
        onWindow_ = surface && surface == Surface();
        if (!onWindow_)
            return;
        pos_ = {x, y};
        // Back on the window after a push went through: the edge holds again.
        waitBack_ = false;
        Confine();
        Track();
    }
    void LeftWindow()
    {
        onWindow_ = false;
        atEdge_ = -1;
        push_.Left();
    }
    void Moved(double x, double y)
    {
        if (!onWindow_)
            return;
        pos_ = {x, y};
        // A confinement to the window never lets the pointer off it. One that does is
        // misplaced, as GNOME's compositor (mutter 43, never asked now) places it: displaced
        // down and right by some tens of pixels, it goes on sending the window motion past its
        // edge while the pointer shows on the other output. Such a hold holds nothing where the
        // window ends and keeps the pointer short of the opposite edges; asked for again it
        // comes back the same, so it is given up for this surface and the edge lets the
        // pointer pass, as where no confinement is granted.
        if (confined_ && active_ && (x < 0 || y < 0 || x >= rect_.width() || y >= rect_.height())) {
            misplaced_ = confinedSurface_;
            Unconfine();
            if (atEdge_ >= 0)
                push_.Left();
            atEdge_ = -1;
            waitBack_ = false;
            wl_display_flush(display_);
            return;
        }
        Track();
    }
    // Which held edge the pointer is on: each arrival at one is a new push, and moving off it
    // ends the push (and, after a push went through without crossing, holds again).
    void Track()
    {
        int at = -1;
        const QPointF p = QPointF(rect_.topLeft()) + pos_;
        for (size_t i = 0; i < edges_.size() && at < 0; ++i)
            if (OnEdge(edges_[i], rect_, p))
                at = int(i);
        if (at == atEdge_)
            return;
        if (atEdge_ >= 0)
            push_.Left();
        if (at >= 0)
            ++pushId_;
        atEdge_ = at;
        if (at < 0 && waitBack_) {
            waitBack_ = false;
            Confine();
        }
    }
    // A relative motion: while the confinement holds, motion that would carry the pointer
    // out across a held edge is motion the edge blocked.
    void Pushed(double dx, double dy)
    {
        if (!confined_ || !active_ || !onWindow_)
            return;
        const QPointF from = QPointF(rect_.topLeft()) + pos_;
        int at = -1;
        for (size_t i = 0; i < edges_.size() && at < 0; ++i)
            if (PastEdge(edges_[i], rect_, from + QPointF(dx, dy)))
                at = int(i);
        if (at < 0)
            return;
        const TBorderingEdge &edge = edges_[size_t(at)];
        if (!OnEdge(edge, rect_, from))
            HeldShort(at);
        const double beyond = BeyondEdge(edge.side, dx, dy);
        if (!(beyond > 0))
            return;
        if (push_.Blocked(pushId_, beyond)) {
            // Let go: the next motion carries the pointer over. It is held again once it is
            // back on the window.
            Unconfine();
            waitBack_ = true;
        }
    }
    // The compositor held the pointer short of the edge: KWin drops a motion that would leave
    // the confinement whole, so 8-pixel steps stop up to 7 pixels before the last column.
    // The program reads the pointer from its own pointer events; a move to the last column (or
    // row) tells it the pointer sits on the edge, as it does where the compositor stops it
    // there (sway), so pushing pans exactly as at an outer edge. The pointer's next real
    // motion says where it really is.
    void HeldShort(int at)
    {
        if (atEdge_ != at) {
            if (atEdge_ >= 0)
                push_.Left();
            ++pushId_;
            atEdge_ = at;
        }
        if (!window_ || QGuiApplication::mouseButtons() != Qt::NoButton)
            return;
        QPointF local = pos_;
        switch (edges_[size_t(at)].side) {
        case TBorderingEdge::Left: local.setX(0); break;
        case TBorderingEdge::Right: local.setX(rect_.width() - 1); break;
        case TBorderingEdge::Top: local.setY(0); break;
        case TBorderingEdge::Bottom: local.setY(rect_.height() - 1); break;
        }
        QMouseEvent move(QEvent::MouseMove, local, QPointF(rect_.topLeft()) + local, Qt::NoButton,
                         Qt::NoButton, QGuiApplication::keyboardModifiers());
        QCoreApplication::sendEvent(window_, &move);
    }

    QPointer<QWindow> window_;
    wl_display *display_;
    wl_event_queue *queue_;
    wl_proxy *constraints_;
    wl_proxy *relativeManager_;
    wl_proxy *seat_;
    wl_proxy *pointer_ = nullptr;
    wl_proxy *relative_ = nullptr;
    wl_proxy *confined_ = nullptr;
    wl_surface *confinedSurface_ = nullptr;
    wl_surface *surface_ = nullptr;   // the window's, while it can hold
    wl_surface *misplaced_ = nullptr; // the compositor confined the pointer off this surface
    bool active_ = false;             // the compositor holds the pointer now
    bool onWindow_ = false;
    bool waitBack_ = false; // a push went through; held again once the pointer is back
    bool broken_ = false;
    bool dirty_ = false; // requests to flush
    QPointF pos_;
    QRect rect_;
    std::vector<TBorderingEdge> edges_;
    int atEdge_ = -1;
    std::uint32_t pushId_ = 0;
    TEdgePush push_;
    QTimer update_;
};
} // namespace

bool WaylandPressureEdge::Attach(QWindow *window)
{
    if (!window || !WaylandShell::Active() || !QAbstractEventDispatcher::instance())
        return false;
    auto *display = static_cast<wl_display *>(IntegrationResource("wl_display"));
    if (!display)
        return false;
    wl_event_queue *queue = wl_display_create_queue(display);
    auto *wrapper = static_cast<wl_display *>(wl_proxy_create_wrapper(display));
    wl_proxy_set_queue(reinterpret_cast<wl_proxy *>(wrapper), queue);
    wl_registry *registry = wl_display_get_registry(wrapper);
    Globals globals;
    wl_registry_add_listener(registry, &kRegistryListener, &globals);
    const bool listed = wl_display_roundtrip_queue(display, queue) >= 0;
    wl_proxy *constraints = nullptr;
    wl_proxy *relative = nullptr;
    wl_proxy *seat = nullptr;
    // mutter 43 grants the confinement but places it displaced down and right of the window
    // by up to some 130 pixels, another amount each start: until the pointer first goes past
    // the window it would be kept from the window's top and left edges, where the view pans.
    // There the edge lets the pointer pass, as where no confinement is offered. (A compositor
    // that confines soundly and also offers GTK's shell loses only the hold, never panning.)
    if (listed && !globals.gnome && globals.constraints != 0 && globals.relative != 0
        && globals.seat != 0) {
        constraints = static_cast<wl_proxy *>(
            wl_registry_bind(registry, globals.constraints, &kPointerConstraintsInterface, 1));
        relative = static_cast<wl_proxy *>(
            wl_registry_bind(registry, globals.relative, &kRelativeManagerInterface, 1));
        // Version 5 has all this needs (the pointer's release and frames).
        seat = static_cast<wl_proxy *>(wl_registry_bind(registry, globals.seat, &wl_seat_interface,
                                                        std::min(globals.seatVersion, 5U)));
    }
    wl_registry_destroy(registry);
    wl_proxy_wrapper_destroy(wrapper);
    if (!constraints || !relative || !seat) {
        Destroy(constraints);
        Destroy(relative);
        if (seat)
            wl_proxy_destroy(seat);
        wl_display_flush(display);
        wl_event_queue_destroy(queue);
        return false;
    }
    // The seat's capabilities arrive on the queue, dispatched from the event loop.
    new TWaylandPressureEdge(window, display, queue, constraints, relative, seat);
    return true;
}
#else
bool WaylandPressureEdge::Attach(QWindow *) { return false; }
#endif
