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
    // A frame only groups what it encloses.
    bool Decorative() const override { return true; }

protected:
    void Paint() override;
};
