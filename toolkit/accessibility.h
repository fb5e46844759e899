#pragma once
// What assistive technology sees of the form's own controls: labels read as text, pictures
// that react to clicks as buttons, the status line as a status bar that announces each post.
// The accessible interfaces look down at the controls; the controls know nothing of them.

#include "accessibilityevents.h"

// Registers the accessibility factory for the toolkit's painted controls.
void InstallAccessibility();

class QWidget;
// The diagram group whose frame holds the control (or whose caption it is), which a reader
// meets as the control's parent; null outside the groups.
QWidget *GroupOf(const QWidget *control);
