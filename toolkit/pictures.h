#pragma once
// The built-in pictures, decoded once each and shared by every control that shows them.

#include <QPixmap>
#include <QString>

// name is the picture's name ("class-plain"); on a screen with a device pixel ratio above 1
// the twice-as-detailed drawing is used at the same logical size.
QPixmap BuiltInPicture(const QString &name);
