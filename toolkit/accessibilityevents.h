#pragma once
// Events that tell assistive technology what changed. Below the controls: a label tells of its
// new caption through here, a control of its showing and hiding, without knowing how assistive
// technology reads them.

#include <QString>
#include <QWidget>

class QAccessibleEvent;

// Tells assistive technology that a control's text changed; a status line announces it.
void NotifyTextChanged(QWidget *control, bool announce);

// A control was shown or hidden (Qt has told assistive technology so) or moved: what lies in
// view is checked again once the current event is done, and each control that came into view
// or left it is reported showing or not. A reader that keeps its own copy of the states (Orca
// does) would otherwise go on reading a control that a pan took out of view.
void NotifyShowingChanged(QWidget *control);
void NotifyMoved(QWidget *control);
// The controls whose showing is reported: set by the accessibility layer, which knows which
// controls a reader meets.
void SetShowingReported(bool (*reported)(const QWidget *control));

// A toggle changed its checked state (and its twin in the same place with it).
void NotifyCheckedChanged(QWidget *control, QWidget *twin);

// Whether any of the control lies within the part of its window that shows: every parent clips
// it, the workspace's viewport above all.
bool OnScreen(const QWidget *control);
// That part in screen coordinates; empty when none of it shows.
QRect ShownPart(const QWidget *control);

// Says a short message to the user of a screen reader, once: an object with the notification
// role appears with the text as its name, which Orca speaks. A message given before the window
// is active is said when it becomes active.
void Announce(QWidget *control, const QString &text);

// The object that says the messages: invisible, takes neither pointer nor keyboard.
class TAnnouncer : public QWidget {
    Q_OBJECT
public:
    explicit TAnnouncer(QWidget *window);
    void Say(const QString &text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Keeps to the window's bottom-left pixel, off the view that scrolls.
    void FollowWindow();

    bool pending_ = false;
};

// Sends an event to assistive technology (or to the tests' recorder).
void SendAccessibilityEvent(QAccessibleEvent *event);

// Where the events go: the platform's bridge to assistive technology, or, when set, a
// recorder (tests run where no bridge exists).
using AccessibilitySink = void (*)(QAccessibleEvent *event);
void SetAccessibilitySink(AccessibilitySink sink);
