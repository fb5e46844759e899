#pragma once
// Events that tell assistive technology what changed. Below the controls: a label tells of its
// new caption through here, without knowing how assistive technology reads it.

class QAccessibleEvent;
class QWidget;

// Tells assistive technology that a control's text changed; a status line announces it.
void NotifyTextChanged(QWidget *control, bool announce);

// Where the events go: the platform's bridge to assistive technology, or, when set, a
// recorder (tests run where no bridge exists).
using AccessibilitySink = void (*)(QAccessibleEvent *event);
void SetAccessibilitySink(AccessibilitySink sink);
