#pragma once
// Single pixels read straight from an X server's root window. A screenshot through ImageMagick
// takes 0.1 to 0.25 s, too slow to see a change that lasts 0.1 s; a GetImage request for one
// pixel takes well under a millisecond.

#include <QPoint>
#include <QRgb>
#include <QString>

#include <cstdlib>
#include <memory>
#include <optional>
#include <xcb/xcb.h>

namespace e2e {

class XPixels {
public:
    explicit XPixels(const QString &display)
        : conn_(xcb_connect(display.toLocal8Bit().constData(), nullptr))
    {
        if (xcb_connection_has_error(conn_))
            return;
        const xcb_setup_t *setup = xcb_get_setup(conn_);
        root_ = xcb_setup_roots_iterator(setup).data->root;
        lsbFirst_ = setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST;
    }
    ~XPixels() { xcb_disconnect(conn_); }
    XPixels(const XPixels &) = delete;
    XPixels &operator=(const XPixels &) = delete;

    bool IsOpen() const { return root_ != XCB_NONE; }

    // The pixel at p of a 24-bit screen (32 bits a pixel, as Xvfb stores it), or nothing when
    // the server did not answer.
    std::optional<QRgb> Pixel(QPoint p) const
    {
        if (!IsOpen())
            return std::nullopt;
        const xcb_get_image_cookie_t cookie =
            xcb_get_image(conn_, XCB_IMAGE_FORMAT_Z_PIXMAP, root_, static_cast<int16_t>(p.x()),
                          static_cast<int16_t>(p.y()), 1, 1, ~0U);
        const std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)> reply(
            xcb_get_image_reply(conn_, cookie, nullptr), &std::free);
        if (!reply || reply->depth != 24 || xcb_get_image_data_length(reply.get()) != 4)
            return std::nullopt;
        const uint8_t *d = xcb_get_image_data(reply.get());
        return lsbFirst_ ? qRgb(d[2], d[1], d[0]) : qRgb(d[1], d[2], d[3]);
    }

private:
    xcb_connection_t *conn_;
    xcb_window_t root_ = XCB_NONE;
    bool lsbFirst_ = true;
};

} // namespace e2e
