/*
 * Answers a screen reader's questions about a text box and, for the code editor, also reports its
 * changes. The public methods of a shared base settle the reader's offsets against a fresh copy of
 * the text, then call a few virtual methods that a class for each kind of box implements.
 * Questions about characters, words, sentences and lines go through one function on a plain
 * string, so both boxes divide their text alike. The editor's class also converts between UTF-16
 * offsets and Scintilla's byte positions. The factory at the end picks the class and connects an
 * editor's signals first.
 */
#include "textaccessibility.h"

#include "accessibility.h"
#include "accessibilityevents.h"
#include "editor.h"
#include "memo.h"

#include <QAccessibleWidget>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <algorithm>
#include <climits>

// Lines are found by searching for feeds, words, sentences and characters by QTextBoundaryFinder;
// a type without a case of its own is taken as a grapheme. The result keeps 0 <= start <= end <=
// text.size() and is empty only at the end of the text.
std::pair<int, int> TextSegment(const QString &text, QAccessible::TextBoundaryType type, int offset)
{
    const int n = int(text.size());
    offset = std::clamp(offset, 0, n);
    QTextBoundaryFinder::BoundaryType kind = QTextBoundaryFinder::Grapheme;
    switch (type) {
    case QAccessible::NoBoundary: return {0, n};
    case QAccessible::LineBoundary:
    case QAccessible::ParagraphBoundary: {
        // A feed belongs to the line it ends, so the search starts one before the offset: in
        // "ab\ncd", offset 2 is the feed itself and gives [0, 3), while offset 3 gives [3, 5).
        // Offset 0 needs its own case, since lastIndexOf takes a start of -1 as the last
        // character.
        const int start = offset > 0 ? int(text.lastIndexOf(QLatin1Char('\n'), offset - 1)) + 1 : 0;
        const int feed = offset < n ? int(text.indexOf(QLatin1Char('\n'), offset)) : -1;
        return {start, feed < 0 ? n : feed + 1};
    }
    case QAccessible::WordBoundary: kind = QTextBoundaryFinder::Word; break;
    case QAccessible::SentenceBoundary: kind = QTextBoundaryFinder::Sentence; break;
    default: break;
    }
    if (offset == n) {
        // No character lies at the end; the last word or sentence ends there.
        if (kind == QTextBoundaryFinder::Grapheme || n == 0)
            return {n, n};
        // Stepping back onto the last character makes offset 2 in "hi" give the word [0, 2).
        offset = n - 1;
    }
    QTextBoundaryFinder finder(kind, text);
    finder.setPosition(offset);
    // toPreviousBoundary moves strictly back, so an offset that already starts a segment is kept;
    // calling it there would take in the segment before.
    int start = finder.isAtBoundary() ? offset : int(finder.toPreviousBoundary());
    // The search for the start may have moved the finder, and the end must be sought from the
    // offset again.
    finder.setPosition(offset);
    int end = int(finder.toNextBoundary());
    // The finder answers -1 when it finds no boundary: such a start becomes 0, and such an end
    // becomes one code unit past the offset, so the segment still holds the offset.
    start = std::clamp(start, 0, offset);
    if (end <= offset || end > n)
        end = std::min(n, offset + 1);
    return {start, end};
}

namespace {
void Put(int *out, int value)
{
    // Callers may pass null for a position they do not want.
    if (out)
        *out = value;
}

// Nothing there: an empty answer placed at a position within the text.
QString Nothing(int at, int *start, int *end)
{
    Put(start, at);
    Put(end, at);
    return {};
}

// What every text box answers, from its text alone; the box itself is asked only with offsets
// that lie within its text (0 to its length, the end included), read afresh on every call: the
// text may have changed since the reader's last question.
class TextBoxAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    // The role is editable text even for a read-only box; the editable flag in state() tells the
    // two apart.
    explicit TextBoxAccessible(QWidget *box) : QAccessibleWidget(box, QAccessible::EditableText) {}

    void *interface_cast(QAccessible::InterfaceType t) override
    {
        // The caller turns the bare pointer back into a text interface, so it must be cast to that
        // base first: with two bases, that part of the object may have another address than the
        // object itself.
        if (t == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Value ? Text() : QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.multiLine = true;
        s.selectableText = true;
        s.editable = !ReadOnly();
        if (!s.invisible && !OnScreen(widget()))
            s.offscreen = true;
        return s;
    }

    QAccessibleInterface *parent() const override
    {
        // A box in a group reports the group as its parent, which need not be its parent widget.
        if (QWidget *group = GroupOf(widget()))
            return QAccessible::queryAccessibleInterface(group);
        return QAccessibleWidget::parent();
    }

    // Like the other controls: only the part on screen.
    QRect rect() const override
    {
        const QRect shown = ShownPart(widget());
        return shown.isEmpty() ? QAccessibleWidget::rect() : shown;
    }

    // ---- the text interface

    int characterCount() const override { return int(Text().size()); }

    QString text(int startOffset, int endOffset) const override
    {
        const QString t = Text();
        const int n = int(t.size());
        const int start = std::clamp(startOffset, 0, n);
        // An end of -1 means the whole rest. A reversed range is not swapped: text(3, 1) is empty.
        const int end = std::clamp(endOffset == -1 ? n : endOffset, 0, n);
        return start < end ? t.mid(start, end - start) : QString();
    }

    QString textAtOffset(int offset, QAccessible::TextBoundaryType type, int *startOffset,
                         int *endOffset) const override
    {
        const QString t = Text();
        const int n = int(t.size());
        if (offset == -1)
            offset = n;
        // An offset outside the text gets an empty answer placed at the nearer end, not the
        // segment there.
        if (offset < 0 || offset > n)
            return Nothing(offset < 0 ? 0 : n, startOffset, endOffset);
        const auto [start, end] = TextSegment(t, type, offset);
        return Segment(t, start, end, startOffset, endOffset);
    }

    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType type, int *startOffset,
                             int *endOffset) const override
    {
        const QString t = Text();
        const int n = int(t.size());
        if (offset == -1)
            offset = n;
        if (offset < 0 || offset > n)
            return Nothing(offset < 0 ? 0 : n, startOffset, endOffset);
        // Only the start of the segment at the offset matters: the character just before it lies
        // in the segment wanted. In "ab\ncd" by lines, offset 4 gives here = 3, and offset 2 then
        // gives "ab\n".
        const int here = TextSegment(t, type, offset).first;
        if (here == 0 || type == QAccessible::NoBoundary)
            return Nothing(0, startOffset, endOffset);
        const auto [start, end] = TextSegment(t, type, here - 1);
        return Segment(t, start, end, startOffset, endOffset);
    }

    QString textAfterOffset(int offset, QAccessible::TextBoundaryType type, int *startOffset,
                            int *endOffset) const override
    {
        const QString t = Text();
        const int n = int(t.size());
        if (offset == -1)
            offset = n;
        if (offset < 0 || offset > n)
            return Nothing(offset < 0 ? 0 : n, startOffset, endOffset);
        // The end of one segment is the first offset of the next: in "ab\ncd" by lines, offset 1
        // gives next = 3 and so "cd". When next reaches the length, no characters follow.
        const int next = TextSegment(t, type, offset).second;
        if (next >= n || type == QAccessible::NoBoundary)
            return Nothing(n, startOffset, endOffset);
        const auto [start, end] = TextSegment(t, type, next);
        return Segment(t, start, end, startOffset, endOffset);
    }

    int selectionCount() const override
    {
        // The box holds at most one selection, so the count is 0 or 1, and a bare caret counts as
        // none.
        const int n = characterCount();
        return Clamp(Anchor(), n) != Clamp(Caret(), n) ? 1 : 0;
    }

    void selection(int selectionIndex, int *startOffset, int *endOffset) const override
    {
        const int n = characterCount();
        const int anchor = Clamp(Anchor(), n), caret = Clamp(Caret(), n);
        // The anchor may lie after the caret, when the user selected backwards, but a reader is
        // given the lower end first. An index other than 0, or no selection, gives 0 and 0.
        const bool any = selectionIndex == 0 && anchor != caret;
        Put(startOffset, any ? std::min(anchor, caret) : 0);
        Put(endOffset, any ? std::max(anchor, caret) : 0);
    }

    void addSelection(int startOffset, int endOffset) override
    {
        // With a single selection to offer, adding one replaces the one that was there.
        setSelection(0, startOffset, endOffset);
    }

    void removeSelection(int selectionIndex) override
    {
        if (selectionIndex != 0)
            return;
        // Collapsing onto the caret drops the selection without moving the caret.
        const int caret = Clamp(Caret(), characterCount());
        Select(caret, caret);
    }

    void setSelection(int selectionIndex, int startOffset, int endOffset) override
    {
        if (selectionIndex != 0)
            return;
        const int n = characterCount();
        // The start becomes the anchor and the end the caret, so a start greater than the end
        // makes a backward selection.
        Select(ClampEnd(startOffset, n), ClampEnd(endOffset, n));
    }

    int cursorPosition() const override { return Clamp(Caret(), characterCount()); }

    void setCursorPosition(int position) override
    {
        const int at = ClampEnd(position, characterCount());
        Select(at, at);
    }

    // The end of the text has no character but a caret: a caret's width there. Qt's bridge
    // answers a range's extents by asking each offset of it in turn, to whatever end a client
    // sent: past the text, the answer takes no reading of the text.
    QRect characterRect(int offset) const override
    {
        // The order counts: the cheap bound comes first, and characterCount(), which copies the
        // text, runs only for offsets within it. The bound can exceed the length, so the exact
        // check is still needed: for "é" in the editor it is 2 while the length is 1.
        if (offset < 0 || offset > LengthBound() || offset > characterCount())
            return {};
        return Extents(offset);
    }

    int offsetAtPoint(const QPoint &point) const override
    {
        QWidget *area = Viewport();
        const QPoint local = area->mapFromGlobal(point);
        // Only the viewport counts, so a point over a scroll bar or a frame gives -1, as does a
        // hidden box.
        if (!area->isVisible() || !area->rect().contains(local))
            return -1;
        const int offset = OffsetAt(local);
        return offset < 0 ? -1 : std::min(offset, characterCount());
    }

    void scrollToSubstring(int startIndex, int endIndex) override
    {
        const int n = characterCount();
        const int start = ClampEnd(startIndex, n), end = ClampEnd(endIndex, n);
        // Unlike in setSelection, the direction means nothing here, so the ends are put in order
        // for ScrollTo.
        ScrollTo(std::min(start, end), std::max(start, end));
    }

    // One run over the whole text, without attributes of its own.
    QString attributes(int offset, int *startOffset, int *endOffset) const override
    {
        const int n = characterCount();
        if (offset == -1)
            offset = n;
        if (offset < 0 || offset > n)
            return Nothing(offset < 0 ? 0 : n, startOffset, endOffset);
        Put(startOffset, 0);
        Put(endOffset, n);
        return {};
    }

protected:
    // The box's own answers, for offsets within its text.
    virtual QString Text() const = 0;
    // The callers clamp both of these to the length of the text they have just read.
    virtual int Anchor() const = 0;
    virtual int Caret() const = 0;
    // Equal arguments place the caret and leave nothing selected.
    virtual void Select(int anchor, int caret) = 0;
    // In screen coordinates.
    virtual QRect Extents(int offset) const = 0;
    // A point of the text area; -1 where no character lies.
    virtual int OffsetAt(QPoint local) const = 0;
    virtual void ScrollTo(int start, int end) = 0;
    virtual bool ReadOnly() const = 0;
    // At least the text's length, found without reading the text.
    virtual int LengthBound() const = 0;

    // The static_cast holds only for scroll areas: a class for a further kind of box must wrap one
    // too.
    QWidget *Viewport() const { return static_cast<QAbstractScrollArea *>(widget())->viewport(); }

private:
    static int Clamp(int offset, int n) { return std::clamp(offset, 0, n); }
    // Where the protocol lets -1 stand for the end of the text.
    static int ClampEnd(int offset, int n) { return offset == -1 ? n : Clamp(offset, n); }

    static QString Segment(const QString &t, int start, int end, int *startOffset, int *endOffset)
    {
        Put(startOffset, start);
        Put(endOffset, end);
        return t.mid(start, end - start);
    }
};

// The description box: Qt's text document, whose positions are the reader's offsets.
class MemoAccessible : public TextBoxAccessible {
public:
    explicit MemoAccessible(TMemo *box) : TextBoxAccessible(box) {}

protected:
    TMemo *Box() const { return static_cast<TMemo *>(widget()); }
    QString Text() const override { return Box()->toPlainText(); }
    // The document counts a closing paragraph separator that toPlainText() leaves out: an empty
    // document counts 1 and gives 0.
    int LengthBound() const override { return Box()->document()->characterCount() - 1; }
    int Anchor() const override { return Box()->textCursor().anchor(); }
    int Caret() const override { return Box()->textCursor().position(); }
    bool ReadOnly() const override { return Box()->isReadOnly(); }

    void Select(int anchor, int caret) override
    {
        // Setting the anchor first and then moving with KeepAnchor keeps the direction of the
        // selection. The box changes only when it is given the cursor.
        QTextCursor cursor(Box()->document());
        cursor.setPosition(anchor);
        cursor.setPosition(caret, QTextCursor::KeepAnchor);
        Box()->setTextCursor(cursor);
    }

    QRect Extents(int offset) const override
    {
        // The width is the distance to the next caret place: carets at x = 40 and x = 47 give 7.
        // It stays 1 at a line feed, at the end of the text, and where the next place is on
        // another line or not further right.
        QTextCursor cursor(Box()->document());
        cursor.setPosition(offset);
        QRect r = Box()->cursorRect(cursor);
        int width = 1;
        const QString t = Text();
        if (offset < int(t.size()) && t.at(offset) != QLatin1Char('\n')
            && cursor.movePosition(QTextCursor::NextCharacter)) {
            const QRect next = Box()->cursorRect(cursor);
            if (next.top() == r.top() && next.left() > r.left())
                width = next.left() - r.left();
        }
        r.setWidth(width);
        return {Viewport()->mapToGlobal(r.topLeft()), r.size()};
    }

    int OffsetAt(QPoint local) const override { return Box()->cursorForPosition(local).position(); }

    // By the scroll bars, so the caret stays where the user left it.
    void ScrollTo(int start, int) override
    {
        QTextCursor cursor(Box()->document());
        cursor.setPosition(start);
        const QRect r = Box()->cursorRect(cursor);
        const QRect area = Viewport()->rect();
        // QPlainTextEdit's vertical bar counts lines, not pixels, hence a block number here and
        // not a coordinate.
        if (r.top() < area.top() || r.bottom() > area.bottom())
            Box()->verticalScrollBar()->setValue(cursor.block().blockNumber());
        QScrollBar *h = Box()->horizontalScrollBar();
        // This brings the start to the middle of the area: with a width of 400, the bar at 0 and
        // the start at x = 500, the bar goes to 300 and the start to x = 200.
        if (r.left() < area.left() || r.right() > area.right())
            h->setValue(h->value() + r.left() - area.width() / 2);
    }
};

// The code editor: Scintilla counts in bytes of UTF-8, a reader in UTF-16 code units.
class EditorAccessible : public TextBoxAccessible {
public:
    explicit EditorAccessible(TSynMemo *box) : TextBoxAccessible(box) {}

protected:
    TSynMemo *Box() const { return static_cast<TSynMemo *>(widget()); }
    QString Text() const override { return Box()->text(); }
    bool ReadOnly() const override { return Box()->isReadOnly(); }
    // Scintilla's length in bytes of UTF-8: never fewer than the text's UTF-16 code units.
    // A hidden editor may hold a text it has not loaded yet: no bound then.
    int LengthBound() const override
    {
        if (!Box()->isVisible())
            return INT_MAX;
        // The bound holds because each character takes at least as many bytes as code units: "a"
        // has 1 and 1, "€" has 3 and 1, and a character written as a surrogate pair has 4 and 2.
        return int(std::min<long>(Send(QsciScintillaBase::SCI_GETLENGTH), INT_MAX));
    }

    long Send(unsigned int message, unsigned long w = 0, long l = 0) const
    {
        return Box()->SendScintilla(message, w, l);
    }
    // In "aé€b" the characters take 1, 2, 3 and 1 bytes, so offset 3 is byte 6. The text must be
    // the one the offset was checked against.
    static long ByteOf(const QString &t, int offset)
    {
        return long(QStringView(t).left(offset).toUtf8().size());
    }
    // The inverse of ByteOf: it decodes the bytes before the position and counts the code units,
    // so byte 6 of "aé€b" gives 3. A position outside the text is clamped to its ends.
    static int OffsetOf(const QString &t, long byte)
    {
        const QByteArray utf8 = t.toUtf8();
        return int(
            QString::fromUtf8(utf8.constData(), std::clamp(byte, 0L, long(utf8.size()))).size());
    }

    int Anchor() const override { return OffsetOf(Text(), Send(QsciScintillaBase::SCI_GETANCHOR)); }
    int Caret() const override
    {
        return OffsetOf(Text(), Send(QsciScintillaBase::SCI_GETCURRENTPOS));
    }

    void Select(int anchor, int caret) override
    {
        const QString t = Text();
        // SCI_SETSEL takes the anchor first and then the caret. Both must be byte positions;
        // offsets would go astray after the first non-ASCII character.
        Send(QsciScintillaBase::SCI_SETSEL, static_cast<unsigned long>(ByteOf(t, anchor)),
             ByteOf(t, caret));
    }

    QRect Extents(int offset) const override
    {
        const QString t = Text();
        const int n = int(t.size());
        const long at = ByteOf(t, offset);
        // These two messages take the position as their second argument and leave the first
        // unused, while SCI_LINEFROMPOSITION takes it as its first.
        const int x = int(Send(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0, at));
        const int y = int(Send(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0, at));
        const long line =
            Send(QsciScintillaBase::SCI_LINEFROMPOSITION, static_cast<unsigned long>(at));
        const int height =
            int(Send(QsciScintillaBase::SCI_TEXTHEIGHT, static_cast<unsigned long>(line)));
        int width = 1;
        if (offset < n && t.at(offset) != QLatin1Char('\n') && t.at(offset) != QLatin1Char('\r')) {
            // A surrogate pair is one character in Scintilla, so the next position lies two code
            // units on; a step of one would split the pair.
            const int next = offset + (t.at(offset).isHighSurrogate() && offset + 1 < n ? 2 : 1);
            const long after = ByteOf(t, next);
            const int x2 = int(Send(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0, after));
            const int y2 = int(Send(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0, after));
            // If the next character starts on another row, the difference in x says nothing about
            // the width, which stays 1.
            if (y2 == y && x2 > x)
                width = x2 - x;
        }
        return {Viewport()->mapToGlobal(QPoint(x, y)), QSize(width, std::max(height, 1))};
    }

    int OffsetAt(QPoint local) const override
    {
        // This message answers -1 when no character is close to the point. offsetAtPoint has
        // checked that the point lies in the viewport, so x is not negative and survives the cast.
        const long at = Send(QsciScintillaBase::SCI_POSITIONFROMPOINTCLOSE,
                             static_cast<unsigned long>(local.x()), local.y());
        return at < 0 ? -1 : OffsetOf(Text(), at);
    }

    void ScrollTo(int start, int end) override
    {
        const QString t = Text();
        // SCI_SCROLLRANGE gives priority to its second argument, so the start of a range too large
        // for the view is the part that shows.
        Send(QsciScintillaBase::SCI_SCROLLRANGE, static_cast<unsigned long>(ByteOf(t, end)),
             ByteOf(t, start));
    }
};

// QScintilla tells only its own interface of edits, caret moves and selections: without it, the
// editor tells a reader of them here. Kept on the editor, once.
void WatchEditor(TSynMemo *editor)
{
    static constexpr char kWatched[] = "quillmereTextWatched";
    // The mark on the editor keeps a second interface for it from connecting again, which would
    // send each event twice.
    if (editor->property(kWatched).toBool())
        return;
    editor->setProperty(kWatched, true);
    // The signal does not say what changed, so the previous text is kept for comparison. The
    // lambda shares ownership of it, so it lives as long as the connection.
    auto last = std::make_shared<QString>(editor->text());
    QObject::connect(editor, &QsciScintilla::textChanged, editor, [editor, last] {
        const QString now = editor->text();
        // The stored text moves on before an event is sent, so a change made while the event is
        // handled is compared with the right text.
        const QString before = *last;
        *last = now;
        // The changed stretch: what lies between the common start and the common end.
        int head = 0;
        const int shorter = int(std::min(before.size(), now.size()));
        while (head < shorter && before.at(head) == now.at(head))
            ++head;
        int tail = 0;
        // The tail may not run into the head. From "aa" to "aaa" the head is 2 and the tail stays
        // 0, giving "a" inserted at 2; without the limit the lengths below would become negative.
        while (tail < shorter - head
               && before.at(before.size() - 1 - tail) == now.at(now.size() - 1 - tail))
            ++tail;
        const QString removed = before.mid(head, before.size() - head - tail);
        const QString inserted = now.mid(head, now.size() - head - tail);
        // From "cat" to "cut" head and tail are 1, so "a" is replaced by "u" at 1. If the text is
        // unchanged, both strings are empty and no event is sent.
        if (!removed.isEmpty() && !inserted.isEmpty()) {
            QAccessibleTextUpdateEvent event(editor, head, removed, inserted);
            SendAccessibilityEvent(&event);
        } else if (!removed.isEmpty()) {
            QAccessibleTextRemoveEvent event(editor, head, removed);
            SendAccessibilityEvent(&event);
        } else if (!inserted.isEmpty()) {
            QAccessibleTextInsertEvent event(editor, head, inserted);
            SendAccessibilityEvent(&event);
        }
    });
    // The signal's own arguments are a line and an index, so the caret is asked of the interface,
    // which gives it as an offset in the whole text.
    QObject::connect(editor, &QsciScintilla::cursorPositionChanged, editor, [editor] {
        if (QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(editor)) {
            if (QAccessibleTextInterface *text = iface->textInterface()) {
                QAccessibleTextCursorEvent event(editor, text->cursorPosition());
                SendAccessibilityEvent(&event);
            }
        }
    });
    QObject::connect(editor, &QsciScintilla::selectionChanged, editor, [editor] {
        if (QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(editor)) {
            if (QAccessibleTextInterface *text = iface->textInterface()) {
                int start = 0, end = 0;
                // When the selection has just been cleared, both ends come back as 0.
                text->selection(0, &start, &end);
                QAccessibleTextSelectionEvent event(editor, start, end);
                SendAccessibilityEvent(&event);
            }
        }
    });
}
} // namespace

// An editor is watched only once an interface is made for it, so until then its edits cost no
// comparison of texts. The new interface is handed over to the caller.
QAccessibleInterface *NewTextBoxAccessible(QWidget *box)
{
    if (auto *memo = qobject_cast<TMemo *>(box))
        return new MemoAccessible(memo);
    if (auto *editor = qobject_cast<TSynMemo *>(box)) {
        WatchEditor(editor);
        return new EditorAccessible(editor);
    }
    return nullptr;
}
