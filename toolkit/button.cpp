#include "button.h"

#include <QKeyEvent>

TButton::TButton(QWidget *parent) : QPushButton(parent), TControl(this)
{
    setFont(DefaultFont());
    setAutoDefault(false);
    connect(this, &QPushButton::clicked, this, [this] {
        if (OnClick)
            OnClick(this);
    });
}

void TButton::keyPressEvent(QKeyEvent *e)
{
    DispatchKeyPress(e);
    QPushButton::keyPressEvent(e);
    // Keys stay with the focused control, as the form's key handling expects.
    e->accept();
}
