#include "forms.h"

#include "waylandpressureedge.h"
#include "x11pressureedge.h"
#ifdef Q_OS_WIN
#include "windowspressureedge.h"
#endif

#include "accessibility.h"
#include "accessibilityevents.h"
#include "focusring.h"
#include "mouse.h"
#include "pointertracker.h"
#include "waylandshell.h"

#include <QAccessible>
#include <QApplication>
#include <QEventLoop>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <functional>
#include <utility>

// ---- TTimer ------------------------------------------------------------------------------

TTimer::TTimer(QObject *owner) : QObject(owner)
{
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &TTimer::Tick);
    if (auto *w = qobject_cast<QWidget *>(owner)) {
        tracker_ = TPointerTracker::Of(w);
        if (tracker_)
            connect(tracker_, &TPointerTracker::Woken, this, &TTimer::Wake);
    }
    Update();
}

bool TTimer::PollsPointer() const { return tracker_ && interval_ < kShortestPeriodMs; }

int TTimer::CurrentPeriod() const
{
    if (!PollsPointer())
        return EffectivePeriod();
    switch (tracker_->WakeRules().CadenceAt(TPointerWakeRules::NowMs())) {
    case TPointerWakeRules::tcSafetyPoll: return TPointerWakeRules::kSafetyPollMs;
    case TPointerWakeRules::tcWhenWoken: return -1;
    case TPointerWakeRules::tcEveryFrame: break;
    }
    return EffectivePeriod();
}

void TTimer::Tick()
{
    lastTickMs_ = TPointerWakeRules::NowMs();
    if (OnTimer)
        OnTimer(this);
    // The handler may have disabled the timer or changed its interval.
    if (!timer_.isActive())
        return;
    const int period = CurrentPeriod();
    if (period < 0)
        timer_.stop();
    else if (timer_.interval() != period)
        timer_.start(period);
}

void TTimer::Wake()
{
    if (!enabled_ || interval_ <= 0 || !PollsPointer()
        || (timer_.isActive() && timer_.interval() == EffectivePeriod()))
        return;
    // The next tick comes one frame after the last, or at once when that is past.
    const std::int64_t since = TPointerWakeRules::NowMs() - lastTickMs_;
    const int wait = int(std::clamp<std::int64_t>(EffectivePeriod() - since, 0, EffectivePeriod()));
    timer_.start(wait);
}

void TTimer::SetInterval(int ms)
{
    if (interval_ == ms)
        return;
    interval_ = ms;
    Update();
}

void TTimer::SetEnabled(bool e)
{
    if (enabled_ == e)
        return;
    enabled_ = e;
    Update();
}

int TTimer::EffectivePeriod() const { return std::max(interval_, kShortestPeriodMs); }

void TTimer::Update()
{
    if (enabled_ && interval_ > 0) {
        if (!timer_.isActive() || timer_.interval() != EffectivePeriod())
            timer_.start(EffectivePeriod());
    } else {
        timer_.stop();
    }
}

// ---- TForm -------------------------------------------------------------------------------

namespace {
// Runs a task once, just after the window's first exposure has been handled: on Wayland the
// first frame is committed, and so the window mapped, while that event is handled.
class TAfterFirstExpose : public QObject {
public:
    TAfterFirstExpose(QWindow *window, std::function<void()> task)
        : QObject(window), task_(std::move(task))
    {
        window->installEventFilter(this);
        if (window->isExposed())
            Fire();
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Expose && static_cast<QWindow *>(watched)->isExposed())
            Fire();
        return false;
    }

private:
    void Fire()
    {
        if (fired_)
            return;
        fired_ = true;
        parent()->removeEventFilter(this);
        QTimer::singleShot(0, this, [this] {
            task_();
            deleteLater();
        });
    }
    std::function<void()> task_;
    bool fired_ = false;
};

// Runs a task once the compositor has placed a mapped window: when the window enters an
// output other than the one Qt assumed, or takes the keyboard focus (a compositor shows a
// window, and so places it, before it focuses it), or at the latest after a deadline, for a
// window placed where Qt assumed and left without focus. GNOME's compositor places a new
// window some time after it is mapped; a full-screen request before that keeps it on the
// first output.
class TOncePlaced : public QObject {
public:
    static constexpr int kDeadlineMs = 500;

    TOncePlaced(QWindow *window, std::function<void()> task)
        : QObject(window), task_(std::move(task))
    {
        connect(window, &QWindow::screenChanged, this, &TOncePlaced::Fire);
        connect(window, &QWindow::activeChanged, this, &TOncePlaced::Fire);
        QTimer::singleShot(kDeadlineMs, this, &TOncePlaced::Fire);
        if (window->isActive())
            Fire();
    }

private:
    void Fire()
    {
        if (fired_)
            return;
        fired_ = true;
        disconnect(parent(), nullptr, this, nullptr);
        task_();
        deleteLater();
    }
    std::function<void()> task_;
    bool fired_ = false;
};

// Qt's AT-SPI bridge asks the screen reader about every key before the program sees it and
// keeps a copy of the key event until the answer comes, or until its D-Bus call times out
// after 100 ms; at shutdown it frees none it still holds. Esc quits on its press, so its
// release is usually still out when the event loop ends, and its copy leaked at every exit
// under a screen reader. Waiting out the call's time-out, with no new input taken in, lets
// every outstanding answer (or time-out) arrive and the bridge free its copies.
void LetScreenReaderAnswerPendingKeys()
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    if (!QAccessible::isActive())
        return;
    constexpr int kBridgeCallTimeoutMs = 100;
    QEventLoop settle;
    QTimer::singleShot(2 * kBridgeCallTimeoutMs, &settle, &QEventLoop::quit);
    settle.exec(QEventLoop::ExcludeUserInputEvents);
#endif
}
} // namespace

void TForm::SetCaption(const QString &c)
{
    caption_ = c;
    ShowSystemTitle();
}

void TForm::ShowSystemTitle()
{
    const QString title = Application ? Application->Title() : QString();
    setWindowTitle(title.isEmpty() ? caption_ : title);
}

TForm::TForm(QWidget *parent) : TWinControl(parent), tracker_(new TPointerTracker(this))
{
    setFont(DefaultFont());
    // Every role is set, so a change of the desktop's scheme, even at run time, reaches none
    // of the window's controls.
    setPalette(DesignPalette());
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setAutoFillBackground(true);
    new TFocusRing(this);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        TControl *c =
            now && now != this && now->window() == this ? TControl::ControlOf(now) : nullptr;
        if (c && OnActiveControlChange)
            OnActiveControlChange(c->Widget());
    });
}

TForm::~TForm()
{
    // The handlers are member functions of the derived form, which is gone by now, while Qt
    // has yet to close the window: closing moves the focus out of the focused control and
    // would call them on what is left.
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
    OnActiveControlChange = nullptr;
    OnCreate = nullptr;
    DetachHandlers();
    for (QWidget *w : findChildren<QWidget *>()) {
        if (TControl *c = TControl::FromWidget(w))
            c->DetachHandlers();
    }
}

void TForm::SetBorderStyle(TBorderStyle b)
{
    borderStyle_ = b;
    setWindowFlag(Qt::FramelessWindowHint, b == bsNone);
    ApplyWindowState();
}

void TForm::SetWindowState(TWindowState s)
{
    windowState_ = s;
    ApplyWindowState();
}

void TForm::ApplyWindowState()
{
    if (windowState_ != wsMaximized && windowState_ != wsFullScreen)
        return;
    // A borderless maximised window covers the whole screen, panels included: on X11 that is
    // the full-screen state. Without a window manager no state is honoured, so the window
    // also takes the screen's geometry itself.
    const bool coverScreen = borderStyle_ == bsNone || windowState_ == wsFullScreen;
    setWindowState(coverScreen ? Qt::WindowFullScreen : Qt::WindowMaximized);
    FitScreen(screen() ? screen() : QGuiApplication::primaryScreen());
}

void TForm::FitScreen(const QScreen *screen)
{
    if (!screen)
        return;
    // The window's own state: Qt drops the widget's full-screen flag once code sets its
    // geometry.
    const Qt::WindowStates states = windowHandle() ? windowHandle()->windowStates() : windowState();
    if (states & Qt::WindowFullScreen)
        setGeometry(screen->geometry());
    else if (states & Qt::WindowMaximized)
        setGeometry(screen->availableGeometry());
}

void TForm::FollowScreen(QScreen *screen)
{
    disconnect(screenGeometry_);
    if (!screen)
        return;
    // Nothing resizes a window when its screen changes while no window manager runs.
    screenGeometry_ =
        connect(screen, &QScreen::geometryChanged, this, [this, screen] { FitScreen(screen); });
    FitScreen(screen);
}

void TForm::DoCreate()
{
    if (OnCreate)
        OnCreate(this);
}

void TForm::ShowAsDesigned()
{
    // Where the user is: the screen that holds the pointer, among the screens of the window's
    // own X screen (the pointer query needs the window). Before its window is shown a Wayland
    // client cannot know where the pointer is: the compositor chooses.
    create();
    // Once: the edges beside another monitor hold the pointer, from now on.
    if (!pressureEdgeTried_) {
        pressureEdgeTried_ = true;
#ifdef Q_OS_WIN
        WindowsPressureEdge::Attach(windowHandle());
#else
        if (!X11PressureEdge::Attach(windowHandle()))
            WaylandPressureEdge::Attach(windowHandle());
#endif
    }
    QScreen *home = windowHandle()->screen();
    const std::optional<QPoint> pointer = Mouse::CursorPos(windowHandle());
    if (home && pointer) {
        for (QScreen *there : home->virtualSiblings()) {
            if (there->geometry().contains(*pointer)) {
                setScreen(there);
                break;
            }
        }
    }
    ApplyWindowState();
    // Qt names the output of the window's screen in its full-screen request: before the window
    // is shown that is the first output, wherever the user is. With several outputs the window
    // is shown without the state, so the compositor places it as any new window, where the
    // user is; once placed it asks for full screen on no output in particular, which keeps it
    // on the output it was placed on. The state comes back with the compositor's answer.
    const bool compositorPlaces = WaylandShell::Active() && (windowState() & Qt::WindowFullScreen)
                                  && QGuiApplication::screens().size() > 1;
    if (compositorPlaces)
        setWindowState(windowState() & ~Qt::WindowFullScreen);
    // The window itself holds the keyboard at start: Esc and the arrows work at once, and no
    // control is focused (and lit, or out of view) before the user moves the focus.
    if (!focusWidget())
        setFocus(Qt::OtherFocusReason);
    show();
    // What shows at first is what later changes are told against.
    NotifyMoved(this);
    if (QWindow *window = windowHandle()) {
        connect(window, &QWindow::screenChanged, this, &TForm::FollowScreen, Qt::UniqueConnection);
        FollowScreen(window->screen());
    }
    // On X11 without a window manager nothing gives the new window the keyboard; it takes it
    // itself. A Wayland client cannot ask Qt: its request for an activation token would stay
    // pending (it is never freed). It hands over the launcher's start-up token instead, once
    // the window is mapped, where one was given.
    if (!WaylandShell::Active()) {
        activateWindow();
        return;
    }
    QByteArray token = WaylandShell::TakeStartupToken();
    if (!compositorPlaces && token.isEmpty())
        return;
    new TAfterFirstExpose(windowHandle(), [this, compositorPlaces, token = std::move(token)] {
        if (!token.isEmpty())
            WaylandShell::Activate(windowHandle(), token);
        if (!compositorPlaces)
            return;
        new TOncePlaced(windowHandle(), [this] {
            if (!WaylandShell::FullScreenWhereTheCompositorChooses(windowHandle()))
                setWindowState(windowState() | Qt::WindowFullScreen);
        });
    });
}

// ---- registries --------------------------------------------------------------------------

static std::map<QString, TLayoutLoader> &Layouts()
{
    static std::map<QString, TLayoutLoader> layouts;
    return layouts;
}

void RegisterLayout(const QString &className, TLayoutLoader loader)
{
    Layouts()[className] = loader;
}

TLayoutLoader FindLayout(const QString &className)
{
    const auto it = Layouts().find(className);
    return it == Layouts().end() ? nullptr : it->second;
}

static std::vector<TRegisteredPackage> &Packages()
{
    static std::vector<TRegisteredPackage> packages;
    return packages;
}

const std::vector<TRegisteredPackage> &RegisteredPackages() { return Packages(); }

void RegisterPackage(const QString &name, void (*registerProc)())
{
    auto &list = Packages();
    const auto same = [&](const TRegisteredPackage &p) { return p.name == name; };
    if (std::none_of(list.begin(), list.end(), same))
        list.push_back({name, registerProc});
}

static std::map<QString, QStringList> &Palette()
{
    static std::map<QString, QStringList> palette;
    return palette;
}

void RegisterUnit(const QString &, void (*registerProc)())
{
    if (registerProc)
        registerProc();
}

void RegisterComponents(const QString &page, const QStringList &classNames)
{
    QStringList &list = Palette()[page];
    for (const QString &c : classNames) {
        if (!list.contains(c))
            list.append(c);
    }
}

const std::map<QString, QStringList> &PaletteComponents() { return Palette(); }

// ---- TApplication ------------------------------------------------------------------------

TApplication *Application = nullptr;

QString TApplication::Title() const { return title_; }

void TApplication::SetTitle(const QString &t)
{
    title_ = t;
    QGuiApplication::setApplicationDisplayName(t);
    if (mainForm_)
        mainForm_->ShowSystemTitle();
}

void TApplication::Initialize()
{
    QApplication::setFont(DefaultFont());
    InstallAccessibility();
    Mouse::WatchPresence();
}

int TApplication::Run()
{
    if (mainForm_)
        mainForm_->ShowAsDesigned();
    if (terminated_)
        return 0;
    const int code = QApplication::exec();
    LetScreenReaderAnswerPendingKeys();
    return code;
}

void TApplication::Terminate()
{
    terminated_ = true;
    QCoreApplication::exit(0);
}
