#pragma once
// A guard in front of Qt's AT-SPI bridge, for the queries that the bridge answers with a loop
// of its own before any of our interfaces can bound it: Text.GetRangeExtents asks the text
// interface for every offset from the range's start to its end, so GetRangeExtents(0,
// 2147483647) got no answer within two minutes and kept the program busy. Any process of the
// user's session can send it. Once the bridge has put its object on the accessibility bus, the
// guard takes its place: it answers that query itself, clamped to the text, and
// Text.GetBoundedRanges, which Qt 6.4 never answered; it hands every other message to the
// bridge unchanged. Where there is no bridge (no D-Bus, another platform, nobody listening),
// nothing changes.

#include <QRect>

class QAccessibleTextInterface;

// Watches for the bridge (it connects when assistive technology turns up, perhaps long after
// start) and puts the guard in front of it once it is there.
void InstallAtspiGuard();

// Whether the guard stands in front of the bridge now.
bool AtspiGuardActive();

// The extents on screen of the characters start..end (end excluded; -1 is the end of the
// text), both clamped to the text: each character inside is asked once, and nothing outside.
// A null rectangle when the range holds no character.
QRect RangeExtents(QAccessibleTextInterface *text, int start, int end);
