#pragma once
// The built-in pictures, decoded once each and shared by every control that shows them.

#include <QPixmap>
#include <QString>

// name is the picture's name ("class-plain"); the drawing is the copy nearest the primary
// screen's device pixel ratio (PictureCopyFor), at the same logical size.
QPixmap BuiltInPicture(const QString &name);

// Which embedded copy of the pictures suits a device pixel ratio: 1 or 2 (the @2x drawing),
// whichever lies nearer; at 1.5, halfway, the detailed one, since shrinking keeps detail
// that enlarging cannot add.
int PictureCopyFor(qreal ratio);
