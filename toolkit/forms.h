#pragma once
// Timers, the form, the application object and the registries the program records itself in.

#include "controls.h"

#include <QTimer>
#include <map>
#include <memory>
#include <vector>

class TPointerTracker;

// The platform's timer: it delivers at most one tick per screen frame, however short the
// interval asked for, as the desktop this program was designed on did. Longer intervals are
// kept as asked.
// A timer asking for ticks faster than a frame polls the pointer (the form uses it for
// nothing else). On a window with a pointer tracker it follows the tracker's wake rules:
// ticks at every frame while they can change something, otherwise only the rules' safety
// poll, or none at all until the tracker wakes it where every pointer move is heard, so an
// idle program does not wake 62 times a second.
class TTimer : public QObject {
    Q_OBJECT
public:
    static constexpr int kShortestPeriodMs = 16;

    explicit TTimer(QObject *owner);
    int Interval() const { return interval_; }
    void SetInterval(int ms);
    bool Enabled() const { return enabled_; }
    // Enabling a running timer changes nothing: its cadence goes on undisturbed.
    void SetEnabled(bool e);
    // The period the platform really delivers ticks at.
    int EffectivePeriod() const;
    TNotifyEvent OnTimer;

    // The period of the next tick: the effective one, or the safety poll's while the
    // window's wake rules say ticks can change nothing; -1 while it waits to be woken.
    int CurrentPeriod() const;
    // Milliseconds until the next tick is due; -1 when stopped or waiting to be woken.
    int RemainingMs() const { return timer_.remainingTime(); }

private:
    void Update();
    void Tick();
    // The tracker asked for frame-rate ticks again.
    void Wake();
    bool PollsPointer() const;
    QTimer timer_;
    QPointer<TPointerTracker> tracker_;
    std::int64_t lastTickMs_ = 0;
    int interval_ = 1000;
    bool enabled_ = true;
};

enum TWindowState { wsNormal, wsMinimized, wsMaximized, wsFullScreen };

class TForm : public TWinControl {
    Q_OBJECT
public:
    explicit TForm(QWidget *parent = nullptr);
    ~TForm() override;

    QString Caption() const { return caption_; }
    void SetCaption(const QString &c);
    // The title the system shows for the running program (task bar, Alt+Tab, window lists):
    // the application's title where one is set, else the form's caption. A borderless
    // window never shows its caption itself, and Qt would otherwise show "caption - title".
    void ShowSystemTitle();
    TBorderStyle BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(TBorderStyle b);
    TWindowState WindowState() const { return windowState_; }
    void SetWindowState(TWindowState s);
    TNotifyEvent OnCreate;
    // The keyboard focus moved to another control of the window; Sender is that control.
    TNotifyEvent OnActiveControlChange;
    TPointerTracker *PointerTracker() const { return tracker_; }

    // Runs OnCreate once all components exist.
    void DoCreate();
    // The state the window takes when it is shown, on the screen that holds the pointer where
    // the platform can tell (on Wayland the compositor places it). A window that covers its
    // screen keeps covering it when the screen changes size or place, and moves to another
    // screen only when its own goes away.
    void ShowAsDesigned();

private:
    void ApplyWindowState();
    // Takes the screen's whole or available area, as the window state asks.
    void FitScreen(const QScreen *screen);
    // Follows the geometry of the screen the window is on now.
    void FollowScreen(QScreen *screen);
    QString caption_;
    TBorderStyle borderStyle_ = bsSingle;
    TWindowState windowState_ = wsNormal;
    TPointerTracker *tracker_;
    QMetaObject::Connection screenGeometry_;
    bool pressureEdgeTried_ = false;
};

// Built-in layouts, found by the class name of the form they build.
using TLayoutLoader = void (*)(TForm &form);
void RegisterLayout(const QString &className, TLayoutLoader loader);
TLayoutLoader FindLayout(const QString &className);

// Design-time records: packages a design environment could load, and the palette pages
// their components would go on. The running program records them and never calls them.
struct TRegisteredPackage {
    QString name;
    void (*registerProc)();
};
const std::vector<TRegisteredPackage> &RegisteredPackages();
void RegisterPackage(const QString &name, void (*registerProc)());
void RegisterUnit(const QString &unitName, void (*registerProc)());
void RegisterComponents(const QString &page, const QStringList &classNames);
const std::map<QString, QStringList> &PaletteComponents();

class TApplication {
public:
    TApplication() = default;
    QString Title() const;
    void SetTitle(const QString &t);
    void Initialize();
    template <class F> void CreateForm(F *&reference)
    {
        auto *form = new F();
        reference = form;
        if (!mainForm_)
            mainForm_.reset(form);
        if (auto loader = FindLayout(F::staticMetaObject.className()))
            loader(*form);
        form->DoCreate();
    }
    TForm *MainForm() const { return mainForm_.get(); }
    // Shows the main form and runs the event loop until Terminate.
    int Run();
    // Only asks: the loop ends once the event being handled returns.
    void Terminate();
    bool Terminated() const { return terminated_; }
    // Destroys the main form and its components.
    void DestroyForms() { mainForm_.reset(); }

private:
    std::unique_ptr<TForm> mainForm_;
    QString title_;
    bool terminated_ = false;
};

extern TApplication *Application;
