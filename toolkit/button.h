/*
 * Couples a Qt push button with TControl, whose bound handlers hear its clicks and keys.
 */
#pragma once
// Push buttons.

#include "control.h"

#include <QPushButton>

class TButton : public QPushButton, public TControl {
    Q_OBJECT
public:
    explicit TButton(QWidget *parent);
    void SetCaption(const QString &c) { setText(c); }

protected:
    void keyPressEvent(QKeyEvent *e) override;
};
