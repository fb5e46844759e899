#pragma once

#include <QImage>
#include <QSize>

#include <vector>

class QPainter;

// One built-in picture: its artwork is drawn in 1x logical pixels, so the same
// function renders the normal and the HiDPI (@2x) file.
struct Picture {
    const char *name;
    QSize size;  // at 1x
    bool opaque; // saved without an alpha channel
    void (*draw)(QPainter &painter);
};

const std::vector<Picture> &allPictures();

// Renders `picture` at `scale` (1 or 2) into an image ready to be saved:
// Format_ARGB32, or Format_RGB32 for opaque pictures.
QImage renderPicture(const Picture &picture, int scale);
