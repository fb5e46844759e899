#pragma once
// What assistive technology sees of the form's own controls: labels read as text, pictures
// that react to clicks as buttons, the status line as a status bar that announces each post.

class QAccessibleEvent;
class QWidget;

// Registers the accessibility factory for the toolkit's painted controls.
void InstallAccessibility();
// Tells assistive technology that a control's text changed; a status line announces it.
void NotifyTextChanged(QWidget *control, bool announce);

// Where the events go: the platform's bridge to assistive technology, or, when set, a
// recorder (tests run where no bridge exists).
using AccessibilitySink = void (*)(QAccessibleEvent *event);
void SetAccessibilitySink(AccessibilitySink sink);
