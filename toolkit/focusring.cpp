#include "focusring.h"

#include "control.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPainter>

TFocusRing::TFocusRing(QWidget *window) : QWidget(window)
{
    setObjectName(QStringLiteral("focusRing"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    hide();
    WatchFocusReasons();
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget *, QWidget *now) { FocusChanged(now); });
}

void TFocusRing::FocusChanged(QWidget *now)
{
    if (target_)
        target_->removeEventFilter(this);
    // The control that holds the focused widget (a text box's inner text area). The ring shows
    // once the keyboard moved the focus: focus that a click gave shows none (the pointer is on
    // the control already, and the mouse's look stays as it was), and the window becoming
    // active again keeps the ring as it was before the switch.
    const bool byPointer =
        QGuiApplication::mouseButtons() != Qt::NoButton || TFocusScope::ByPointer();
    TControl *c =
        now && !byPointer && KeyboardFocusCues() && now->window() == window() && now != window()
            ? TControl::ControlOf(now)
            : nullptr;
    target_ = c && c->Widget() != window() ? c->Widget() : nullptr;
    if (target_)
        target_->installEventFilter(this);
    Follow();
}

void TFocusRing::Follow()
{
    if (!target_ || !target_->isVisible() || !target_->parentWidget()) {
        hide();
        return;
    }
    if (parentWidget() != target_->parentWidget())
        setParent(target_->parentWidget());
    // Kept within the parent, which would clip it away around a control that fills it (the
    // minimap's picture).
    setGeometry(target_->geometry().adjusted(-kWidth, -kWidth, kWidth, kWidth)
                & parentWidget()->rect());
    raise();
    show();
}

bool TFocusRing::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == target_) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide: Follow(); break;
        default: break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TFocusRing::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QRect r = rect();
    // Two pixels dark outside, one light inside: visible on any ground.
    p.setPen(Qt::NoPen);
    const QRegion ring = QRegion(r) - QRegion(r.adjusted(kWidth, kWidth, -kWidth, -kWidth));
    const QRegion outer = QRegion(r) - QRegion(r.adjusted(2, 2, -2, -2));
    p.setClipRegion(outer);
    p.fillRect(r, QColor(0, 0, 0));
    p.setClipRegion(ring - outer);
    p.fillRect(r, QColor(255, 255, 255));
}
