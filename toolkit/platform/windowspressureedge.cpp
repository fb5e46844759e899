#include "windowspressureedge.h"

#include "edgepush.h"

#include <QAbstractEventDispatcher>
#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <cmath>

#include <windows.h>

namespace {
// The clip's rectangle: the virtual desktop cut at each bordering edge, so that only those
// edges hold; for a window that covers its monitor, the monitor. Right and bottom are
// exclusive, as ClipCursor takes them.
RECT ClipFor(const TBorderingEdges &b)
{
    RECT clip;
    clip.left = GetSystemMetrics(SM_XVIRTUALSCREEN);
    clip.top = GetSystemMetrics(SM_YVIRTUALSCREEN);
    clip.right = clip.left + GetSystemMetrics(SM_CXVIRTUALSCREEN);
    clip.bottom = clip.top + GetSystemMetrics(SM_CYVIRTUALSCREEN);
    for (const TBorderingEdge &e : b.edges) {
        switch (e.side) {
        case TBorderingEdge::Left: clip.left = b.window.left(); break;
        case TBorderingEdge::Right: clip.right = b.window.right() + 1; break;
        case TBorderingEdge::Top: clip.top = b.window.top(); break;
        case TBorderingEdge::Bottom: clip.bottom = b.window.bottom() + 1; break;
        }
    }
    return clip;
}

bool Inside(const RECT &r, POINT p)
{
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

bool Same(const RECT &a, const RECT &b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

class TWindowsPressureEdge : public QObject, public QAbstractNativeEventFilter {
public:
    explicit TWindowsPressureEdge(QWindow *window) : QObject(window), window_(window)
    {
        QAbstractEventDispatcher::instance()->installNativeEventFilter(this);
        update_.setSingleShot(true);
        update_.setInterval(0);
        connect(&update_, &QTimer::timeout, this, &TWindowsPressureEdge::Update);
        // Losing the right to hold lifts the clip at once: a quit may follow before any
        // timer runs.
        connect(window, &QWindow::activeChanged, this, &TWindowsPressureEdge::Update);
        connect(window, &QWindow::visibilityChanged, this, &TWindowsPressureEdge::Update);
        connect(window, &QWindow::windowStateChanged, this, &TWindowsPressureEdge::Update);
        connect(window, &QWindow::xChanged, this, &TWindowsPressureEdge::Later);
        connect(window, &QWindow::yChanged, this, &TWindowsPressureEdge::Later);
        connect(window, &QWindow::widthChanged, this, &TWindowsPressureEdge::Later);
        connect(window, &QWindow::heightChanged, this, &TWindowsPressureEdge::Later);
        connect(window, &QWindow::screenChanged, this, &TWindowsPressureEdge::Later);
        connect(qGuiApp, &QGuiApplication::screenAdded, this, &TWindowsPressureEdge::Later);
        connect(qGuiApp, &QGuiApplication::screenRemoved, this, &TWindowsPressureEdge::Later);
        connect(qGuiApp, &QCoreApplication::aboutToQuit, this, &TWindowsPressureEdge::Stop);
        Later();
    }
    ~TWindowsPressureEdge() override
    {
        if (auto *dispatcher = QAbstractEventDispatcher::instance())
            dispatcher->removeNativeEventFilter(this);
        Stop();
    }

    bool Register()
    {
        RAWINPUTDEVICE mouse{};
        mouse.usUsagePage = 0x01; // generic desktop controls
        mouse.usUsage = 0x02;     // mouse
        mouse.hwndTarget = Hwnd();
        registered_ = mouse.hwndTarget && RegisterRawInputDevices(&mouse, 1, sizeof(mouse));
        target_ = registered_ ? mouse.hwndTarget : nullptr;
        return registered_;
    }

    bool nativeEventFilter(const QByteArray &type, void *message, qintptr *) override
    {
        const MSG *msg = static_cast<const MSG *>(message);
        if (!msg || !window_ || !target_ || msg->hwnd != target_)
            return false;
        // Qt runs the filters on what its dispatcher takes from the queue (raw input among
        // it) and on what Windows sends the window procedure (the activation, which lifts
        // the clip); a message that passes both ways counts once. The window's default
        // procedure sees them all after this.
        if (type != "windows_generic_MSG" && type != "windows_dispatcher_MSG")
            return false;
        if (msg->message == WM_INPUT) {
            const bool again = msg->lParam == lastInput_ && type != lastInputType_;
            lastInput_ = msg->lParam;
            lastInputType_ = type;
            if (!again)
                RawInput(reinterpret_cast<HRAWINPUT>(msg->lParam));
        } else if (msg->message == WM_ACTIVATE || msg->message == WM_DISPLAYCHANGE
                   || msg->message == WM_WINDOWPOSCHANGED) {
            Later();
        }
        return false;
    }

private:
    // Never creates the native window: a window being destroyed still signals.
    HWND Hwnd() const
    {
        return window_ && window_->handle() ? reinterpret_cast<HWND>(window_->winId()) : nullptr;
    }

    void Later() { update_.start(); }

    void Stop()
    {
        stopped_ = true;
        hold_.SetEdges({}, false);
        Unclip();
        if (registered_) {
            // Removing names no window.
            RAWINPUTDEVICE mouse{};
            mouse.usUsagePage = 0x01;
            mouse.usUsage = 0x02;
            mouse.dwFlags = RIDEV_REMOVE;
            RegisterRawInputDevices(&mouse, 1, sizeof(mouse));
            registered_ = false;
            target_ = nullptr;
        }
    }

    void Update()
    {
        // Each monitor's geometry change (a display change) moves the edges.
        for (QScreen *screen : QGuiApplication::screens())
            connect(screen, &QScreen::geometryChanged, this, &TWindowsPressureEdge::Later,
                    Qt::UniqueConnection);
        // Qt tells the window exposed only after its activation; Windows knows at once.
        const HWND hwnd = Hwnd();
        const bool canHold = !stopped_ && window_ && hwnd && window_->isActive()
                             && window_->visibility() != QWindow::Minimized
                             && window_->visibility() != QWindow::Hidden
                             && !(window_->windowStates() & Qt::WindowMinimized)
                             && IsWindowVisible(hwnd) && !IsIconic(hwnd);
        if (canHold && (!registered_ || target_ != hwnd))
            Register();
        // Without raw input no push could ever cross: nothing holds then.
        hold_.SetEdges(BorderingEdges(window_), canHold && registered_);
        Apply();
    }

    // Clips when the edges are to hold, the cursor lies within the clip (clipping never moves
    // it) and the last push has not been let through; puts the clip back where Windows or
    // another program changed it.
    void Apply()
    {
        POINT p;
        if (!hold_.Holding() || !GetCursorPos(&p)) {
            Unclip();
            return;
        }
        const RECT clip = ClipFor(hold_.Edges());
        RECT current;
        if (clipped_ && GetClipCursor(&current) && Same(current, clip))
            return;
        if (!Inside(clip, p))
            return;
        clipped_ = ClipCursor(&clip) != 0;
    }

    void Unclip()
    {
        if (clipped_)
            ClipCursor(nullptr);
        clipped_ = false;
    }

    void RawInput(HRAWINPUT handle)
    {
        UINT size = 0;
        if (GetRawInputData(handle, RID_INPUT, nullptr, &size, sizeof(RAWINPUTHEADER)) != 0
            || size == 0 || size > sizeof(RAWINPUT))
            return;
        RAWINPUT input{};
        if (GetRawInputData(handle, RID_INPUT, &input, &size, sizeof(RAWINPUTHEADER)) == UINT(-1)
            || input.header.dwType != RIM_TYPEMOUSE)
            return;
        const RAWMOUSE &mouse = input.data.mouse;
        POINT p;
        if (hold_.Edges().edges.empty() || !GetCursorPos(&p))
            return;
        const bool placed = mouse.usFlags & MOUSE_MOVE_ABSOLUTE;
        // Raw counts are device pixels, or near enough; the push is counted in logical ones.
        const double ratio = window_ ? window_->devicePixelRatio() : 1.0;
        const double scale = ratio > 0 ? ratio : 1.0;
        hold_.Moved(QPoint(int(p.x), int(p.y)), placed ? 0 : mouse.lLastX / scale,
                    placed ? 0 : mouse.lLastY / scale, placed);
        if (placed)
            Placed(mouse);
        Apply();
    }

    // Absolute input (a tablet, a remote desktop) places the cursor as a warp does: it never
    // counts and is never held. Where the clip kept it from its place, the clip is lifted and
    // the cursor put there.
    void Placed(const RAWMOUSE &mouse)
    {
        const bool desktop = mouse.usFlags & MOUSE_VIRTUAL_DESKTOP;
        const int left = desktop ? GetSystemMetrics(SM_XVIRTUALSCREEN) : 0;
        const int top = desktop ? GetSystemMetrics(SM_YVIRTUALSCREEN) : 0;
        const int width = GetSystemMetrics(desktop ? SM_CXVIRTUALSCREEN : SM_CXSCREEN);
        const int height = GetSystemMetrics(desktop ? SM_CYVIRTUALSCREEN : SM_CYSCREEN);
        if (!clipped_ || width <= 0 || height <= 0 || mouse.lLastX < 0 || mouse.lLastX > 65535
            || mouse.lLastY < 0 || mouse.lLastY > 65535)
            return;
        const POINT target{LONG(left + std::lround(mouse.lLastX * (width - 1) / 65535.0)),
                           LONG(top + std::lround(mouse.lLastY * (height - 1) / 65535.0))};
        if (Inside(ClipFor(hold_.Edges()), target))
            return;
        hold_.Release();
        Unclip();
        SetCursorPos(target.x, target.y);
    }

    QPointer<QWindow> window_;
    HWND target_ = nullptr;
    bool registered_ = false;
    bool clipped_ = false;
    // The program is ending: nothing holds any more.
    bool stopped_ = false;
    LPARAM lastInput_ = 0;
    QByteArray lastInputType_;
    TEdgeHold hold_;
    QTimer update_;
};
} // namespace

bool WindowsPressureEdge::Attach(QWindow *window)
{
    if (!window || !QAbstractEventDispatcher::instance())
        return false;
    auto *edge = new TWindowsPressureEdge(window);
    if (!edge->Register()) {
        delete edge;
        return false;
    }
    return true;
}
