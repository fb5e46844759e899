#pragma once
// Frames drawn on the workspace.

#include "graphiccontrol.h"

// A sunken rectangular outline with nothing inside. Frames enclose other controls, so the
// pointer passes through them to whatever lies inside.
class TBevel : public TGraphicControl {
    Q_OBJECT
public:
    explicit TBevel(QWidget *parent) : TGraphicControl(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    QAccessible::Role AccessibleRole() const override { return QAccessible::Separator; }

protected:
    void Paint() override;
};
