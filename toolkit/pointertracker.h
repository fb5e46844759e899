#pragma once
// Pointer enter and leave for the form's controls, worked out from the window's own pointer
// events.

#include "wakerules.h"

class TRawMotion;

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QWidget>

// What the tracker delivers enter and leave to: the form's controls.
class TPointerTarget {
public:
    virtual ~TPointerTarget() = default;
    virtual void MouseEnter() = 0;
    virtual void MouseLeave() = 0;
    static TPointerTarget *Of(QWidget *w) { return dynamic_cast<TPointerTarget *>(w); }
};

// Keeps pointer enter and leave for the form's controls coming from real pointer events, as
// the form's handlers expect: the control under the pointer is found at each pointer event,
// leave goes to the previous control before enter goes to the new one, and nothing is
// delivered from inside Show or Hide. While a button is held the pressed control keeps the
// pointer; on release the control under the pointer is found again.
class TPointerTracker : public QObject {
    Q_OBJECT
public:
    explicit TPointerTracker(QWidget *root);
    bool eventFilter(QObject *watched, QEvent *event) override;
    QWidget *Hot() const { return hot_; }
    // A control moved: what lies under a resting pointer may have changed. The control under
    // it is found again from the event loop, once for any number of moves.
    void ControlsMoved();
    // The tracker of the window that holds w, if that window has one.
    static TPointerTracker *Of(QWidget *w);
    // Hears every pointer move on the screen from raw (so far the window's own events only).
    // The constructor starts the platform's listener where there is one.
    void ListenTo(TRawMotion *raw);
    // What the pointer events and control moves say about the pointer polls' ticks.
    const TPointerWakeRules &WakeRules() const { return wakeRules_; }

signals:
    // The rules may ask for ticks at every frame again.
    void Woken();

private:
    QWidget *ControlAt(const QPoint &windowPos) const;
    void Retarget(QWidget *w);
    QWidget *root_;
    QPointer<QWidget> hot_;
    bool captured_ = false;
    bool inWindow_ = false;
    bool refreshPending_ = false;
    QPoint lastPos_;
    TPointerWakeRules wakeRules_;
};
