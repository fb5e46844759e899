#pragma once
// The focus indicator: a ring around whichever control of the window has the keyboard focus.

#include <QPointer>
#include <QWidget>

// Drawn over the focused control's parent, just around the control, in a dark and a light
// line, so that it shows on light and dark ground alike and whatever the control draws. It
// takes no pointer and no focus, and assistive technology leaves it out. The window itself
// holding the focus shows no ring, nor does a control that a click focused: only once the
// keyboard has moved the focus does the ring show, as desktops show their focus cues.
class TFocusRing : public QWidget {
    Q_OBJECT
public:
    explicit TFocusRing(QWidget *window);
    // The control the ring is around; null while the window itself has the focus.
    QWidget *Target() const { return target_; }
    static constexpr int kWidth = 3;

protected:
    void paintEvent(QPaintEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FocusChanged(QWidget *now);
    void Follow();
    QPointer<QWidget> target_;
};
