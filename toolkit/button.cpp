#include "button.h"

#include <QKeyEvent>

TButton::TButton(QWidget *parent) : QPushButton(parent), TControl(this)
{
    setFont(DefaultFont());
    setAutoDefault(false);
    connect(this, &QPushButton::clicked, this, [this] {
        TFocusScope scope(this);
        if (OnClick)
            OnClick(this);
    });
}

// Enter and the keypad's Enter press the focused button, as Space does. Qt leaves them to a
// dialog's default button, and this window has none.
static bool IsEnter(const QKeyEvent *e)
{
    return (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
           && (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && !e->isAutoRepeat();
}

void TButton::keyPressEvent(QKeyEvent *e)
{
    if (DispatchKeyDown(e)) {
        e->accept();
        return;
    }
    DispatchKeyPress(e);
    if (IsEnter(e))
        click();
    else
        QPushButton::keyPressEvent(e);
    // Keys stay with the focused control, as the form's key handling expects.
    e->accept();
}
