#pragma once
// Minimap geometry: the marker's place for a workspace offset, and the offset a marker place
// stands for. Header-only and free of the form, so the end-to-end test predicts a jump with
// the program's own arithmetic.

#include <QPoint>
#include <QSize>

// The marker moves this many times as far as the plain ratio of minimap to workspace size
// would take it. Kept in extended precision, like all of the minimap arithmetic.
constexpr long double MinimapScale = 1.6L;

// The marker's top-left, in the minimap panel's client area, for the workspace at offset (its
// Left and Top). Both sizes are outer sizes, the panel's border included. Each axis truncates
// towards zero.
constexpr QPoint MarkerFromOffset(QPoint offset, QSize minimap, QSize workspace)
{
    const long double mW = minimap.width(), mH = minimap.height();
    const long double wW = workspace.width(), wH = workspace.height();
    const long double L = offset.x(), T = offset.y();
    return {static_cast<int>((mW / wW) * (-L) * MinimapScale),
            static_cast<int>((mH / wH) * (-T) * MinimapScale)};
}

// The inverse: the workspace offset for a marker at marker. Truncation makes the round trip
// land up to a pixel nearer the panel's client origin.
constexpr QPoint OffsetFromMarker(QPoint marker, QSize minimap, QSize workspace)
{
    const long double mW = minimap.width(), mH = minimap.height();
    const long double wW = workspace.width(), wH = workspace.height();
    const long double markerLeft = marker.x(), markerTop = marker.y();
    return {-static_cast<int>((markerLeft / MinimapScale) / (mW / wW)),
            -static_cast<int>((markerTop / MinimapScale) / (mH / wH))};
}
