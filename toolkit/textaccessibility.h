#pragma once
// The text boxes as assistive technology reads them: their text, caret, selection, line and
// word boundaries and character extents, answered by the program itself. Any process of the
// user's session can ask, with any offsets: each offset and range is checked and clamped here,
// before the box is asked, since QScintilla's own interface crashes on legal queries past the
// end and Qt's plain-text box prints a warning for each one.

#include <QAccessible>
#include <QString>
#include <utility>

class QAccessibleInterface;
class QWidget;

// The interface for a description box (TMemo) or a code editor (TSynMemo); null for another
// widget.
QAccessibleInterface *NewTextBoxAccessible(QWidget *box);

// The segment of text that a reader's boundary type takes around an offset, as [start, end).
// Lines and paragraphs end after their line feed; an offset at the end of the text lies in the
// last line (an empty one after a final line feed) and in the last word or sentence, and in no
// character. offset must lie within 0..text.size().
std::pair<int, int> TextSegment(const QString &text, QAccessible::TextBoundaryType type,
                                int offset);
