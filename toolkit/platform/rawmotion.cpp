#include "rawmotion.h"

#include <QAbstractEventDispatcher>
#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QPointer>

#ifdef QUILLMERE_HAVE_XINPUT
#include <cstdlib>
#include <xcb/xcb.h>
#include <xcb/xinput.h>
#endif

namespace {
#ifdef QUILLMERE_HAVE_XINPUT
// Rides on Qt's own X connection: no second connection, and the events arrive through the
// event loop Qt already runs. Raw events are taken out before Qt sees them.
class TXInputRawMotion : public TRawMotion, public QAbstractNativeEventFilter {
public:
    TXInputRawMotion(QObject *parent, std::uint8_t opcode) : TRawMotion(parent), opcode_(opcode)
    {
        QAbstractEventDispatcher::instance()->installNativeEventFilter(this);
    }
    ~TXInputRawMotion() override
    {
        if (auto *dispatcher = QAbstractEventDispatcher::instance())
            dispatcher->removeNativeEventFilter(this);
    }
    bool nativeEventFilter(const QByteArray &, void *message, qintptr *) override
    {
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        if ((event->response_type & 0x7f) != XCB_GE_GENERIC)
            return false;
        const auto *ge = static_cast<const xcb_ge_generic_event_t *>(message);
        if (ge->extension != opcode_ || ge->event_type != XCB_INPUT_RAW_MOTION)
            return false;
        Heard();
        return true;
    }

private:
    std::uint8_t opcode_;
};

// Raw events need XInput 2; from 2.1 on they reach every client that asks, even while
// another client holds a grab.
bool HasXInput21(xcb_connection_t *conn, std::uint8_t *opcode)
{
    const xcb_query_extension_reply_t *ext = xcb_get_extension_data(conn, &xcb_input_id);
    if (!ext || !ext->present)
        return false;
    auto *reply =
        xcb_input_xi_query_version_reply(conn, xcb_input_xi_query_version(conn, 2, 2), nullptr);
    if (!reply)
        return false;
    const bool ok =
        reply->major_version > 2 || (reply->major_version == 2 && reply->minor_version >= 1);
    free(reply);
    *opcode = ext->major_opcode;
    return ok;
}

TRawMotion *ListenOnX11()
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t *conn = x11 ? x11->connection() : nullptr;
    std::uint8_t opcode = 0;
    if (!conn || !QAbstractEventDispatcher::instance() || !HasXInput21(conn, &opcode))
        return nullptr;
    struct {
        xcb_input_event_mask_t head;
        std::uint32_t mask;
    } select{{XCB_INPUT_DEVICE_ALL_MASTER, 1}, XCB_INPUT_XI_EVENT_MASK_RAW_MOTION};
    // Every root: raw events go to the root of the screen the pointer is on.
    for (auto it = xcb_setup_roots_iterator(xcb_get_setup(conn)); it.rem; xcb_screen_next(&it)) {
        const xcb_void_cookie_t cookie =
            xcb_input_xi_select_events_checked(conn, it.data->root, 1, &select.head);
        if (xcb_generic_error_t *error = xcb_request_check(conn, cookie)) {
            free(error);
            return nullptr;
        }
    }
    return new TXInputRawMotion(qGuiApp, opcode);
}
#endif
} // namespace

TRawMotion *TRawMotion::Listen()
{
    static QPointer<TRawMotion> listener;
    static bool tried = false;
    if (!tried) {
        tried = true;
#ifdef QUILLMERE_HAVE_XINPUT
        listener = ListenOnX11();
#endif
    }
    return listener;
}
