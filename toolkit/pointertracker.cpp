/*
 * Works out which control the pointer is over from the window's own events, seen through an
 * application-wide event filter, and sends MouseLeave and MouseEnter when that control changes.
 * Moves and button events update the wake rules, record the position and retarget unless a held
 * button has captured the pointer; the filter never consumes an event. The last button release and
 * ControlsMoved also retarget through queued calls, which check the state again when they run.
 */
#include "pointertracker.h"

#include "controls.h"
#include "mouse.h"

#include <QApplication>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QWindow>

TPointerTracker::TPointerTracker(QWidget *root) : QObject(root), root_(root)
{
    qApp->installEventFilter(this);
}

// Where no control is found the answer is root_, never null; null is what Leave passes to Retarget
// for "outside the window".
QWidget *TPointerTracker::ControlAt(const QPoint &windowPos) const
{
    QWidget *w = root_->childAt(windowPos);
    auto *c = w ? TControl::ControlOf(w) : nullptr;
    return c ? c->Widget() : root_;
}

void TPointerTracker::Retarget(QWidget *w)
{
    if (w == hot_)
        return;
    // hot_ changes before either handler runs, so a handler that asks Hot() already sees the new
    // control. The guarded pointer turns null if the old one has been destroyed, and its leave is
    // then skipped.
    QPointer<QWidget> old = hot_;
    hot_ = w;
    if (auto *c = old ? TControl::FromWidget(old) : nullptr)
        c->MouseLeave();
    if (auto *c = w ? TControl::FromWidget(w) : nullptr)
        c->MouseEnter();
}

TPointerTracker *TPointerTracker::Of(QWidget *w)
{
    return w->window()->findChild<TPointerTracker *>(QString(), Qt::FindDirectChildrenOnly);
}

void TPointerTracker::ControlsMoved()
{
    wakeRules_.Disturbed(TPointerWakeRules::NowMs());
    emit Woken();
    if (refreshPending_ || !inWindow_)
        return;
    refreshPending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before Retarget, so that a handler which moves a control can queue a fresh
            // lookup.
            refreshPending_ = false;
            if (!captured_ && inWindow_)
                Retarget(ControlAt(lastPos_));
        },
        Qt::QueuedConnection);
}

bool TPointerTracker::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == root_ && event->type() == QEvent::Resize) {
        wakeRules_.WindowResized(root_->size(), TPointerWakeRules::NowMs());
        emit Woken();
        return false;
    }
    // An application filter also sees the copies Qt delivers to widgets. Taking just those sent to
    // the native window counts each event once and keeps positions relative to the window.
    if (watched != root_->windowHandle())
        return false;
    switch (event->type()) {
    case QEvent::Expose:
    case QEvent::WindowStateChange:
        // Shown again (restored, back on this desktop): an edge pans from the next frame.
        wakeRules_.Disturbed(TPointerWakeRules::NowMs());
        emit Woken();
        break;
    case QEvent::Enter:
        wakeRules_.PointerAt(Mouse::PixelAt(static_cast<QEnterEvent *>(event)->position()),
                             root_->size(), TPointerWakeRules::NowMs());
        emit Woken();
        break;
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease: {
        auto *me = static_cast<QMouseEvent *>(event);
        const QPoint pos = Mouse::PixelAt(me->position());
        wakeRules_.PointerAt(pos, root_->size(), TPointerWakeRules::NowMs());
        emit Woken();
        lastPos_ = pos;
        inWindow_ = true;
        // On a first press captured_ is still false, so the control under the pointer becomes hot
        // before the capture below freezes it.
        if (!captured_)
            Retarget(ControlAt(pos));
        if (event->type() == QEvent::MouseButtonRelease) {
            // With two buttons held, releasing one leaves buttons() non-empty and the capture
            // stands until the last is up.
            if (me->buttons() == Qt::NoButton && captured_) {
                captured_ = false;
                // The released control keeps the pointer until this release is delivered.
                QMetaObject::invokeMethod(
                    this,
                    [this, pos] {
                        // Another press may have captured the pointer before this queued call
                        // runs.
                        if (!captured_)
                            Retarget(ControlAt(pos));
                    },
                    Qt::QueuedConnection);
            }
        } else if (me->buttons() != Qt::NoButton) {
            captured_ = true;
        }
        break;
    }
    case QEvent::Leave:
        wakeRules_.PointerLeft(TPointerWakeRules::NowMs());
        emit Woken();
        // Also makes a lookup still queued by ControlsMoved do nothing.
        inWindow_ = false;
        if (!captured_)
            Retarget(nullptr);
        break;
    default: break;
    }
    return false;
}
