#pragma once

#include <QImage>

// All pictures at natural size and magnified 3x on a checkerboard, each
// labelled with its name and size: for reviewing the artwork at a glance.
QImage renderContactSheet();
