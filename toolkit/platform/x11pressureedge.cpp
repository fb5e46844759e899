/*
 * Turns the window's edges that border another monitor into XFixes pointer barriers and feeds what
 * the server reports about them to TEdgePush. Attach negotiates the extensions and creates an
 * object owned by the window; window and screen signals restart a zero-interval timer, whose
 * Update rebuilds the barriers from scratch. Hits come back through Qt's native event filter on
 * the same connection, and when the push accounting answers true the pointer is released from that
 * barrier. Without QUILLMERE_HAVE_XFIXES, Attach just returns false.
 */
#include "x11pressureedge.h"

#include "edgepush.h"

#include <QGuiApplication>
#include <QWindow>

#ifdef QUILLMERE_HAVE_XFIXES
#include <QAbstractEventDispatcher>
#include <QAbstractNativeEventFilter>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <vector>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>
#include <xcb/xinput.h>

namespace {
// A hit event names only the barrier, so the side is kept with the id to tell which part of the
// motion points beyond the edge.
struct Barrier {
    xcb_xfixes_barrier_t id;
    TEdgeSide side;
};

// Waits for two replies from the server, each of which xcb allocates and the caller must free. The
// opcode is assigned by the server at run time and is how the event filter recognises XInput
// events; it is to be used only when the result is true.
bool Negotiate(xcb_connection_t *conn, std::uint8_t *xiOpcode)
{
    const xcb_query_extension_reply_t *fixes = xcb_get_extension_data(conn, &xcb_xfixes_id);
    const xcb_query_extension_reply_t *xi = xcb_get_extension_data(conn, &xcb_input_id);
    if (!fixes || !fixes->present || !xi || !xi->present)
        return false;
    // The server serves a client only the requests of the version it asked for.
    auto *fv = xcb_xfixes_query_version_reply(conn, xcb_xfixes_query_version(conn, 5, 0), nullptr);
    if (!fv)
        return false;
    const bool fixesOk = fv->major_version >= 5;
    free(fv);
    auto *iv =
        xcb_input_xi_query_version_reply(conn, xcb_input_xi_query_version(conn, 2, 3), nullptr);
    if (!iv)
        return false;
    const bool xiOk = iv->major_version > 2 || (iv->major_version == 2 && iv->minor_version >= 3);
    free(iv);
    *xiOpcode = xi->major_opcode;
    return fixesOk && xiOk;
}

// The fraction counts in units of 2^-32 and is added even to a negative integral part: 3 and
// 2147483648 give 3.5, -2 and 2147483648 give -1.5.
double Fp3232(xcb_input_fp3232_t v) { return v.integral + v.frac / 4294967296.0; }

// Rides on Qt's own connection, as the raw motion does; the barrier events go to a window
// of its own, so that no event selection of Qt's or of the raw motion is replaced.
class TX11PressureEdge : public QObject, public QAbstractNativeEventFilter {
public:
    TX11PressureEdge(QWindow *window, xcb_connection_t *conn, std::uint8_t opcode)
        : QObject(window), window_(window), conn_(conn), opcode_(opcode)
    {
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(conn)).data;
        root_ = screen->root;
        events_ = xcb_generate_id(conn);
        // An input-only window that is not mapped here: it serves as the address for barrier
        // events, and each barrier is created with it.
        xcb_create_window(conn, XCB_COPY_FROM_PARENT, events_, root_, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        // The request expects the mask words straight after their header, so both sit in one
        // struct and the address of head covers them. The 1 in the header is the number of 32-bit
        // mask words.
        struct {
            xcb_input_event_mask_t head;
            std::uint32_t mask;
        } select{{XCB_INPUT_DEVICE_ALL_MASTER, 1},
                 XCB_INPUT_XI_EVENT_MASK_BARRIER_HIT | XCB_INPUT_XI_EVENT_MASK_BARRIER_LEAVE};
        xcb_input_xi_select_events(conn, events_, 1, &select.head);
        xcb_flush(conn);
        QAbstractEventDispatcher::instance()->installNativeEventFilter(this);
        // One change can raise several signals, such as x, y, width and height together. Each
        // restarts this timer, so they end in a single Update from the event loop.
        update_.setSingleShot(true);
        update_.setInterval(0);
        connect(&update_, &QTimer::timeout, this, &TX11PressureEdge::Update);
        const auto later = [this] { update_.start(); };
        connect(window, &QWindow::activeChanged, this, later);
        connect(window, &QWindow::visibilityChanged, this, later);
        connect(window, &QWindow::xChanged, this, later);
        connect(window, &QWindow::yChanged, this, later);
        connect(window, &QWindow::widthChanged, this, later);
        connect(window, &QWindow::heightChanged, this, later);
        connect(window, &QWindow::screenChanged, this, later);
        connect(qGuiApp, &QGuiApplication::screenAdded, this, later);
        connect(qGuiApp, &QGuiApplication::screenRemoved, this, later);
        later();
    }
    ~TX11PressureEdge() override
    {
        if (auto *dispatcher = QAbstractEventDispatcher::instance())
            dispatcher->removeNativeEventFilter(this);
        // The connection is gone once the application is: the server drops its barriers
        // with it.
        if (qGuiApp) {
            DestroyBarriers();
            xcb_destroy_window(conn_, events_);
            xcb_flush(conn_);
        }
    }

    bool nativeEventFilter(const QByteArray &, void *message, qintptr *) override
    {
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        // The top bit marks an event that a client sent with SendEvent; masking it leaves the
        // event code.
        if ((event->response_type & 0x7f) != XCB_GE_GENERIC)
            return false;
        const auto *ge = static_cast<const xcb_ge_generic_event_t *>(message);
        // Extensions share the generic event code and number their own types, so event_type means
        // nothing until the opcode matches.
        if (ge->extension != opcode_
            || (ge->event_type != XCB_INPUT_BARRIER_HIT
                && ge->event_type != XCB_INPUT_BARRIER_LEAVE))
            return false;
        const auto *hit = static_cast<const xcb_input_barrier_hit_event_t *>(message);
        const Barrier *barrier = Find(hit->barrier);
        // A hit may still be in the queue for a barrier that Update has since destroyed. Its id is
        // no longer listed, and the event is swallowed without counting.
        if (!barrier)
            return true;
        if (ge->event_type == XCB_INPUT_BARRIER_LEAVE) {
            push_.Left();
            return true;
        }
        // The motion past the edge, in logical pixels.
        const double ratio = window_ ? window_->devicePixelRatio() : 1.0;
        const double beyond = BeyondEdge(barrier->side, Fp3232(hit->dx), Fp3232(hit->dy));
        // With a ratio of 2, a motion of 10 device pixels past the edge counts as 5. A ratio that
        // is not positive falls back to 1, which also avoids dividing by zero.
        if (push_.Blocked(hit->eventid, beyond / (ratio > 0 ? ratio : 1.0))) {
            // The release must name the device, barrier and event id of this very hit, and is
            // flushed at once so that the pointer does not wait for the connection's next flush.
            xcb_input_barrier_release_pointer_info_t release{};
            release.deviceid = hit->deviceid;
            release.barrier = hit->barrier;
            release.eventid = hit->eventid;
            xcb_input_xi_barrier_release_pointer(conn_, 1, &release);
            xcb_flush(conn_);
        }
        return true;
    }

private:
    // The result points into barriers_ and is good only until the list next changes.
    const Barrier *Find(xcb_xfixes_barrier_t id) const
    {
        for (const Barrier &b : barriers_)
            if (b.id == id)
                return &b;
        return nullptr;
    }
    void DestroyBarriers()
    {
        for (const Barrier &b : barriers_)
            xcb_xfixes_delete_pointer_barrier(conn_, b.id);
        barriers_.clear();
    }
    void Add(const TBorderEdge &edge)
    {
        std::uint32_t through = 0; // the way into the window stays open
        switch (edge.side) {
        // The directions are those the barrier lets pass. At the left edge, moving right leads
        // into the window and stays open, while moving left is held.
        case TEdgeSide::Left: through = XCB_XFIXES_BARRIER_DIRECTIONS_POSITIVE_X; break;
        case TEdgeSide::Right: through = XCB_XFIXES_BARRIER_DIRECTIONS_NEGATIVE_X; break;
        case TEdgeSide::Top: through = XCB_XFIXES_BARRIER_DIRECTIONS_POSITIVE_Y; break;
        case TEdgeSide::Bottom: through = XCB_XFIXES_BARRIER_DIRECTIONS_NEGATIVE_Y; break;
        }
        // The protocol carries unsigned 16-bit coordinates. Without the clamp, -1 would wrap to
        // 65535 and land at the far end; here it becomes 0.
        const auto u16 = [](int v) { return std::uint16_t(std::clamp(v, 0, 65535)); };
        const xcb_xfixes_barrier_t id = xcb_generate_id(conn_);
        xcb_xfixes_create_pointer_barrier(conn_, id, events_, u16(edge.x1), u16(edge.y1),
                                          u16(edge.x2), u16(edge.y2), through, 0, nullptr);
        barriers_.push_back({id, edge.side});
    }
    // The window's edges that lie against another monitor, in the server's pixels (device
    // and logical coordinates share each screen's origin).
    void Update()
    {
        // Old barriers go first whatever follows, so a window that can no longer hold ends up with
        // none. The push under way ends with them, since the new barriers have new ids.
        DestroyBarriers();
        push_.Left();
        const bool canHold = window_ && window_->isExposed() && window_->isActive()
                             && window_->visibility() != QWindow::Minimized
                             && window_->visibility() != QWindow::Hidden;
        push_.SetCanHold(canHold);
        const QScreen *own = window_ ? window_->screen() : nullptr;
        if (canHold && own) {
            const double ratio = window_->devicePixelRatio();
            const QPoint origin = own->geometry().topLeft();
            const QRect logical = window_->geometry();
            // Only the offset from the screen's origin is scaled, not the origin itself. With
            // origin (1920, 0) and ratio 2, a window at (2020, 50) of 800x600 becomes (2120, 100)
            // of 1600x1200.
            const QRect r(origin + (logical.topLeft() - origin) * ratio, logical.size() * ratio);
            std::vector<QRect> others;
            for (const QScreen *other : own->virtualSiblings()) {
                // Other screens' logical geometry starts at their own device origin too; their
                // device size is what borders.
                if (other != own)
                    others.emplace_back(other->geometry().topLeft(),
                                        other->geometry().size() * other->devicePixelRatio());
            }
            for (const TBorderEdge &edge : BorderingEdges(r, others))
                Add(edge);
        }
        // Needed even when no barrier was added, so that the deletions reach the server now.
        xcb_flush(conn_);
    }

    // Becomes null when the window is destroyed, hence the checks before each use.
    QPointer<QWindow> window_;
    xcb_connection_t *conn_;
    std::uint8_t opcode_;
    xcb_window_t root_ = 0;
    xcb_window_t events_ = 0;
    std::vector<Barrier> barriers_;
    TEdgePush push_;
    QTimer update_;
};
} // namespace

bool X11PressureEdge::Attach(QWindow *window)
{
    // Null on any platform other than X11, which makes Attach return false.
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t *conn = x11 ? x11->connection() : nullptr;
    std::uint8_t opcode = 0;
    // Negotiate comes last because it needs the connection and waits on the server.
    if (!window || !conn || !QAbstractEventDispatcher::instance() || !Negotiate(conn, &opcode))
        return false;
    // The window is the QObject parent and deletes this object with itself.
    new TX11PressureEdge(window, conn, opcode);
    return true;
}
#else
bool X11PressureEdge::Attach(QWindow *) { return false; }
#endif
