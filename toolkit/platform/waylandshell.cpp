/*
 * Sends two Wayland requests over the connection Qt already holds, taking the display, surface and
 * toplevel from Qt's platform native interface and marshalling by opcode. The hand-written
 * interface tables take the place of generated protocol code, so the order of their entries is
 * part of the wire format. Full screen needs just the toplevel proxy; activation first finds the
 * compositor's global through a private registry and queue, then binds it, sends and tears
 * everything down within the same call. Without QUILLMERE_HAVE_WAYLAND both requests return false,
 * while the environment helpers work in either build.
 */
#include "waylandshell.h"

#include <QGuiApplication>
#include <QWindow>

#ifdef QUILLMERE_HAVE_WAYLAND
#include <cstring>
#include <qpa/qplatformnativeinterface.h>
#include <wayland-client.h>

namespace {
// xdg-activation-v1, written out here: the program sends two of its requests and listens to
// none of its events, so the protocol files and their generator are not needed to build.
const wl_interface *kTokenTypes[] = {nullptr, &wl_seat_interface, &wl_surface_interface};
// An entry's position is its opcode, so requests that are not sent must still keep their places.
// Each argument in a signature takes one slot of the types array, counted from the pointer given:
// set_serial ("uo") reads null for its number and wl_seat for its object, while set_surface starts
// at slot 2 and finds wl_surface.
const wl_message kTokenRequests[] = {
    {"set_serial", "uo", kTokenTypes},     {"set_app_id", "s", kTokenTypes},
    {"set_surface", "o", kTokenTypes + 2}, {"commit", "", kTokenTypes},
    {"destroy", "", kTokenTypes},
};
const wl_message kTokenEvents[] = {{"done", "s", kTokenTypes}};
const wl_interface kActivationTokenInterface = {
    "xdg_activation_token_v1", 1, 5, kTokenRequests, 1, kTokenEvents};
const wl_interface *kActivationTypes[] = {&kActivationTokenInterface, nullptr,
                                          &wl_surface_interface};
// activate starts at slot 1, so its string gets the null and its object wl_surface;
// get_activation_token reads slot 0, the token interface.
const wl_message kActivationRequests[] = {
    {"destroy", "", kActivationTypes},
    {"get_activation_token", "n", kActivationTypes},
    {"activate", "so", kActivationTypes + 1},
};
const wl_interface kActivationInterface = {"xdg_activation_v1", 1, 3,
                                           kActivationRequests, 0, nullptr};
// Indexes into kActivationRequests; the two must change together.
constexpr uint32_t kActivationDestroy = 0;
constexpr uint32_t kActivationActivate = 2;
// xdg_toplevel.set_fullscreen(output: nullable)
constexpr uint32_t kToplevelSetFullscreen = 11;

// The handle is null until the native window exists. The callers take a null result as "cannot
// send".
void *WindowResource(const char *name, QWindow *window)
{
    QPlatformNativeInterface *native = QGuiApplication::platformNativeInterface();
    return native && window && window->handle()
               ? native->nativeResourceForWindow(QByteArray(name), window)
               : nullptr;
}

wl_display *WaylandDisplay()
{
    QPlatformNativeInterface *native = QGuiApplication::platformNativeInterface();
    return native ? static_cast<wl_display *>(
               native->nativeResourceForIntegration(QByteArrayLiteral("wl_display")))
                  : nullptr;
}

// Stays 0 when the compositor announces no activation global; Activate reads 0 as absent.
struct Globals {
    uint32_t activation = 0;
};

void Global(void *data, wl_registry *, uint32_t name, const char *interface, uint32_t)
{
    if (std::strcmp(interface, kActivationInterface.name) == 0)
        static_cast<Globals *>(data)->activation = name;
}

// libwayland aborts on an event whose listener entry is null, so removals need a function even
// though they are ignored.
void GlobalRemoved(void *, wl_registry *, uint32_t) {}

const wl_registry_listener kRegistryListener = {Global, GlobalRemoved};
} // namespace
#endif

namespace WaylandShell {

void SkipDecorationProbe()
{
    // Qt reads it once, at the first window shown; elsewhere nothing reads it.
    if (!qEnvironmentVariableIsSet("QT_WAYLAND_DISABLE_WINDOWDECORATION"))
        qputenv("QT_WAYLAND_DISABLE_WINDOWDECORATION", "1");
}

bool Active() { return QGuiApplication::platformName() == QLatin1String("wayland"); }

bool FullScreenWhereTheCompositorChooses([[maybe_unused]] QWindow *window)
{
#ifdef QUILLMERE_HAVE_WAYLAND
    if (!Active())
        return false;
    auto *toplevel = static_cast<wl_proxy *>(WindowResource("xdg_toplevel", window));
    wl_display *display = WaylandDisplay();
    if (!toplevel || !display)
        return false;
    wl_proxy_marshal(toplevel, kToplevelSetFullscreen, nullptr);
    // Marshalling only fills the client's buffer; the flush sends it without waiting for Qt's next
    // one. True therefore means sent, not granted.
    wl_display_flush(display);
    return true;
#else
    return false;
#endif
}

bool Activate([[maybe_unused]] QWindow *window, [[maybe_unused]] const QByteArray &token)
{
#ifdef QUILLMERE_HAVE_WAYLAND
    if (!Active() || token.isEmpty())
        return false;
    auto *surface = static_cast<wl_surface *>(WindowResource("surface", window));
    wl_display *display = WaylandDisplay();
    if (!surface || !display)
        return false;
    // Qt binds the activation global for its own use and keeps it to itself. A registry of our
    // own on a queue of our own finds it again without disturbing Qt's event handling.
    wl_event_queue *queue = wl_display_create_queue(display);
    auto *wrapper = static_cast<wl_display *>(wl_proxy_create_wrapper(display));
    // Has to come before the registry is requested: a new proxy inherits its queue from the one it
    // is made from. Set on the wrapper, the queue leaves Qt's own display proxy untouched.
    wl_proxy_set_queue(reinterpret_cast<wl_proxy *>(wrapper), queue);
    wl_registry *registry = wl_display_get_registry(wrapper);
    Globals globals;
    wl_registry_add_listener(registry, &kRegistryListener, &globals);
    // Blocks until the compositor has answered, by which time the existing globals have been
    // announced to the listener. A negative result is a connection error.
    const bool listed = wl_display_roundtrip_queue(display, queue) >= 0;
    bool sent = false;
    if (listed && globals.activation != 0) {
        auto *activation = static_cast<wl_proxy *>(
            wl_registry_bind(registry, globals.activation, &kActivationInterface, 1));
        if (activation) {
            wl_proxy_marshal(activation, kActivationActivate, token.constData(), surface);
            // The request ends the compositor's object; the call after it frees the client's
            // proxy.
            wl_proxy_marshal(activation, kActivationDestroy);
            wl_proxy_destroy(activation);
            sent = true;
        }
    }
    // The listener points at the local globals, so the registry must go before this function
    // returns, and the proxies on the queue go before the queue.
    wl_registry_destroy(registry);
    wl_proxy_wrapper_destroy(wrapper);
    wl_display_flush(display);
    wl_event_queue_destroy(queue);
    return sent;
#else
    return false;
#endif
}

QByteArray TakeStartupToken()
{
    // qgetenv returns a copy, which unsetting the variable leaves intact. A second call finds
    // nothing.
    const QByteArray token = qgetenv("XDG_ACTIVATION_TOKEN");
    qunsetenv("XDG_ACTIVATION_TOKEN");
    return token;
}

} // namespace WaylandShell
