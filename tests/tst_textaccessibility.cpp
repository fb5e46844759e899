// The text boxes as a screen reader queries them: every offset and range a client may send,
// legal or not, answers from the box's text without crashing and without a warning. Before,
// the code editor died (QScintilla) on a range past its end, and the description box printed
// "QTextCursor::setPosition: Position ... out of range" for each such query.
#include "accessibility.h"
#include "atspiguard.h"
#include "formfixture.h"

#include <QAccessible>
#include <QPlainTextEdit>
#include <climits>
#include <tuple>

namespace {
// Filled by RecordWarnings, emptied by init() before each data row and checked by cleanup() after
// it, so a message fails the row that caused it.
QStringList g_warnings;
// The handler that was in place before ours. RecordWarnings passes messages on to it, and
// cleanupTestCase() puts it back.
QtMessageHandler g_previous = nullptr;

void RecordWarnings(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // Warnings, critical and fatal messages count against the test; debug and info messages do
    // not.
    if (type != QtDebugMsg && type != QtInfoMsg)
        g_warnings << message;
    if (g_previous)
        g_previous(type, context, message);
}

// Owned copies of the recorded events, in the order they came. editorTellsOfItsEdits() deletes
// them once it has compared them.
QList<QAccessibleEvent *> g_textEvents;
// The one object whose events are kept. It is set before the sink is installed and cleared after
// the sink is removed, so that no event meets a half-prepared filter.
QObject *g_watched = nullptr;

// Serves as the accessibility sink. It rebuilds each event from its position and text instead of
// keeping the pointer, so the list does not depend on how long the sender keeps its event alive.
void RecordTextEvent(QAccessibleEvent *event)
{
    if (event->object() != g_watched)
        return;
    // The type must be tested before the cast, as it decides which event class the object is.
    // Other kinds, such as caret moves, are dropped, which lets the test count edits alone.
    if (event->type() == QAccessible::TextInserted) {
        auto *e = static_cast<QAccessibleTextInsertEvent *>(event);
        g_textEvents << new QAccessibleTextInsertEvent(g_watched, e->changePosition(),
                                                       e->textInserted());
    } else if (event->type() == QAccessible::TextRemoved) {
        auto *e = static_cast<QAccessibleTextRemoveEvent *>(event);
        g_textEvents << new QAccessibleTextRemoveEvent(g_watched, e->changePosition(),
                                                       e->textRemoved());
    }
}

// Offsets written as a reader's client reaches them: literal, or from the end of the text
// ("n", "n-1", "n+1"), or far past it.
int OffsetOf(const QString &written, int n)
{
    // The largest int a client can send: adding even one to it overflows, so the tested code has
    // to clamp before it calculates.
    if (written == QLatin1String("far"))
        return INT_MAX;
    // What follows the "n" is read as a signed number: with n = 63, "n+5" gives 63 + 5 = 68 and
    // "n-1" gives 62. A bare "n" has nothing to convert and is n itself.
    if (written.startsWith(QLatin1Char('n')))
        return n + (written.size() > 1 ? written.mid(1).toInt() : 0);
    // Negative numbers pass through unchanged, so "-1" reaches the interface as -1 and it is the
    // interface that must read it as the end. Text that is not a number gives 0.
    return written.toInt();
}

// The window at zoom level 2 with the code editor open and the description box shown, the
// state in which a reader's flat review crashed the program.
struct Boxes {
    // Extents and hit tests are compared with the boxes' places on the screen, so both boxes have
    // to be showing before a test asks anything. ZoomLevel is a global that outlives the window
    // and is therefore set anew for each one.
    Boxes()
    {
        ZoomLevel = 2;
        f.form->ApplyZoomLevel(2);
        f.form->lblMethod5Click(nullptr);
        f.form->ShowClassHighlight();
    }
    QWidget *Box(const QString &name) const
    {
        // The two branches have different pointer types, so one is cast to the common base. A name
        // other than "editor" means the description box, here and in TextOf().
        return name == QLatin1String("editor") ? static_cast<QWidget *>(f.form->mmoCodeWindow)
                                               : f.form->mmoComments;
    }
    QString TextOf(const QString &name) const
    {
        // Read from the widget itself and not through accessibility, so the expected text does not
        // come from the interface under test.
        return name == QLatin1String("editor") ? f.form->mmoCodeWindow->text()
                                               : f.form->mmoComments->toPlainText();
    }
    // Qt keeps the interface and owns it: callers must not delete it, nor use it once this Boxes
    // and its window are gone. The result is null if the widget has no text interface, which is
    // why the tests verify it first.
    QAccessibleTextInterface *Text(const QString &name) const
    {
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(Box(name));
        return iface ? iface->textInterface() : nullptr;
    }
    FormFixture f;
};

// Adds one row per box. The format needs one %s, for the box's name. The box is streamed before
// rest is called, so "box" must be the first column and rest must add the others in column order;
// it does nothing when there are no others.
void AddBoxRows(const char *format, const std::function<void(QTestData &)> &rest)
{
    for (const char *box : {"editor", "memo"})
        rest(QTest::addRow(format, box) << QString::fromLatin1(box));
}
} // namespace

// Each test builds its own Boxes, so text, caret and selection changed by one row cannot reach the
// next. The pattern is the same throughout: ask through QAccessibleTextInterface, then compare
// with what the widget itself holds.
class TestTextAccessibility : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Qt delivers accessibility updates only while accessibility is active, so it is switched
        // on here whether or not a reader is running.
        QAccessible::setActive(true);
        // Stays installed for the whole run. Boxes is a local of each test, so warnings printed
        // while the window is built or torn down also count against that row.
        g_previous = qInstallMessageHandler(RecordWarnings);
    }
    void cleanupTestCase() { qInstallMessageHandler(g_previous); }
    void init() { g_warnings.clear(); }
    // Whatever the test asked, nothing may have been printed.
    void cleanup() { QVERIFY2(g_warnings.isEmpty(), qPrintable(g_warnings.join('\n'))); }

    void ranges_data();
    void ranges();
    void editorBoundaries_data();
    void editorBoundaries();
    void everyBoundaryAtTheEdges_data();
    void everyBoundaryAtTheEdges();
    void extents_data();
    void extents();
    void rangeExtents_data();
    void rangeExtents();
    void pointsOverAndAroundTheBox_data();
    void pointsOverAndAroundTheBox();
    void caretAndSelection_data();
    void caretAndSelection();
    void textChangesUnderTheReader_data();
    void textChangesUnderTheReader();
    void editorTellsOfItsEdits();
};

// The expected offsets are written in the same notation as the asked ones and resolved against the
// real length, so one set of cases serves both boxes whatever their texts.
void TestTextAccessibility::ranges_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<QString>("expectStart");
    QTest::addColumn<QString>("expectEnd");
    // Each case holds a name, the range asked and the range expected. A reversed range is empty at
    // its start and is not swapped: 10..4 answers as 10..10. A start of -1 is clamped to 0 while
    // an end of -1 means n, so -1..-1 is the whole text.
    const QList<QStringList> cases = {
        {"whole", "0", "n", "0", "n"},
        // -1 stands for the end of the text.
        {"to the end by -1", "0", "-1", "0", "n"},
        // The range that crashed the editor: its end lies past the text.
        {"end past the text", "31", "n+1", "31", "n"},
        {"end far past", "5", "far", "5", "n"},
        {"last character", "n-1", "n", "n-1", "n"},
        {"empty at the end", "n", "n", "n", "n"},
        {"beyond the text", "n+1", "n+5", "n", "n"},
        {"start before the text", "-5", "3", "0", "3"},
        {"reversed", "10", "4", "10", "10"},
        {"both -1", "-1", "-1", "0", "n"},
    };
    for (const QStringList &c : cases) {
        for (const char *box : {"editor", "memo"})
            QTest::addRow("%s: %s", box, qPrintable(c[0]))
                << QString::fromLatin1(box) << c[1] << c[2] << c[3] << c[4];
    }
}

void TestTextAccessibility::ranges()
{
    QFETCH(QString, box);
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(QString, expectStart);
    QFETCH(QString, expectEnd);
    Boxes b;
    QAccessibleTextInterface *text = b.Text(box);
    QVERIFY(text);
    const QString whole = b.TextOf(box);
    const int n = int(whole.size());
    // The offsets below index both the interface's text and the widget's string, so the two must
    // agree on the length before any range can be compared.
    QCOMPARE(text->characterCount(), n);
    const int s = OffsetOf(expectStart, n), e = OffsetOf(expectEnd, n);
    // For "end past the text" in the editor, n = 63: text(31, 64) must equal whole.mid(31, 32),
    // the last 32 characters. For "reversed" the length is 10 - 10 = 0 and the answer must be
    // empty.
    QCOMPARE(text->text(OffsetOf(start, n), OffsetOf(end, n)), whole.mid(s, e - s));
}

void TestTextAccessibility::editorBoundaries_data()
{
    // The editor's text at start, 63 characters:
    //   0 "procedure Reset;\n"  17 "begin\n"  23 "  FOptions := [];\n"
    //  41 "  FScanner.Reset;\n"  59 "end;"
    QTest::addColumn<QString>("query");
    // Held as an int, which is a ready test column type; Query() casts it back to the enum.
    QTest::addColumn<int>("boundary");
    QTest::addColumn<QString>("offset");
    QTest::addColumn<int>("expectStart");
    QTest::addColumn<int>("expectEnd");
    const int line = QAccessible::LineBoundary, ch = QAccessible::CharBoundary,
              word = QAccessible::WordBoundary, none = QAccessible::NoBoundary,
              para = QAccessible::ParagraphBoundary;
    // A line includes its line feed: "procedure Reset;" has 16 characters and the feed at offset
    // 16 makes the range 0..17. Offset 16 therefore still belongs to the first line, and 17 starts
    // the second.
    QTest::newRow("line at 0") << "at" << line << "0" << 0 << 17;
    QTest::newRow("line at its line feed") << "at" << line << "16" << 0 << 17;
    QTest::newRow("line at a line's start") << "at" << line << "17" << 17 << 23;
    // The last line has no line feed, so it is just the four characters of "end;", 59..63. The end
    // of the text, given as n or as -1, counts as part of this line.
    QTest::newRow("line at the last character") << "at" << line << "n-1" << 59 << 63;
    QTest::newRow("line at the end") << "at" << line << "n" << 59 << 63;
    QTest::newRow("line at -1, the end") << "at" << line << "-1" << 59 << 63;
    // Outside the text the answer is an empty range at the nearer edge: 63..63 past the end, 0..0
    // before the start. Only -1 is special, so -2 is already outside.
    QTest::newRow("line past the end") << "at" << line << "n+1" << 63 << 63;
    QTest::newRow("line far past") << "at" << line << "far" << 63 << 63;
    QTest::newRow("line before the text") << "at" << line << "-2" << 0 << 0;
    // "before" and "after" first find the line holding the offset and then take its neighbour.
    // Offset 17 lies in 17..23, so the line before is 0..17; offset 5 lies in the first line, so
    // nothing comes before it and the range is 0..0.
    QTest::newRow("line before a line") << "before" << line << "17" << 0 << 17;
    QTest::newRow("line before the first") << "before" << line << "5" << 0 << 0;
    QTest::newRow("line before the end") << "before" << line << "-1" << 41 << 59;
    QTest::newRow("line after the first") << "after" << line << "0" << 17 << 23;
    QTest::newRow("line after the last") << "after" << line << "n-1" << 63 << 63;
    QTest::newRow("line after the end") << "after" << line << "-1" << 63 << 63;
    // A paragraph is the same as a line in this editor: offset 20 lies in "begin" and its line
    // feed, 17..23.
    QTest::newRow("paragraph at 20") << "at" << para << "20" << 17 << 23;
    QTest::newRow("char at 0") << "at" << ch << "0" << 0 << 1;
    QTest::newRow("char at the last") << "at" << ch << "n-1" << 62 << 63;
    // No character starts at n, so the answer is empty, unlike a line or a word asked at the same
    // offset.
    QTest::newRow("no char at the end") << "at" << ch << "n" << 63 << 63;
    QTest::newRow("char before the end") << "before" << ch << "n" << 62 << 63;
    QTest::newRow("char after the first") << "after" << ch << "0" << 1 << 2;
    QTest::newRow("no char after the last") << "after" << ch << "n-1" << 63 << 63;
    // Words are runs of like characters: "procedure" is 0..9 and the space after it is a run of
    // its own, 9..10. Offset 12 lies in "Reset", so the run before it is that space and not
    // "procedure".
    QTest::newRow("word at 0") << "at" << word << "0" << 0 << 9;
    QTest::newRow("word at a space") << "at" << word << "9" << 9 << 10;
    QTest::newRow("word before a word") << "before" << word << "12" << 9 << 10;
    QTest::newRow("word after a word") << "after" << word << "0" << 9 << 10;
    // At the end the last run answers, here the semicolon at 62..63.
    QTest::newRow("word at the end") << "at" << word << "n" << 62 << 63;
    // Without a boundary the whole text is one unit, so it has no neighbour: "before" is empty at
    // 0 and "after" is empty at 63.
    QTest::newRow("whole text") << "at" << none << "5" << 0 << 63;
    QTest::newRow("nothing before the whole") << "before" << none << "5" << 0 << 0;
    QTest::newRow("nothing after the whole") << "after" << none << "5" << 63 << 63;
}

namespace {
// Picks one of the interface's three queries by name; a name other than "before" and "after" asks
// at the offset. The range found comes back through start and end.
QString Query(QAccessibleTextInterface *text, const QString &query, int offset, int boundary,
              int *start, int *end)
{
    const auto type = QAccessible::TextBoundaryType(boundary);
    if (query == QLatin1String("before"))
        return text->textBeforeOffset(offset, type, start, end);
    if (query == QLatin1String("after"))
        return text->textAfterOffset(offset, type, start, end);
    return text->textAtOffset(offset, type, start, end);
}
} // namespace

void TestTextAccessibility::editorBoundaries()
{
    QFETCH(QString, query);
    QFETCH(int, boundary);
    QFETCH(QString, offset);
    QFETCH(int, expectStart);
    QFETCH(int, expectEnd);
    Boxes b;
    QAccessibleTextInterface *text = b.Text(QStringLiteral("editor"));
    QVERIFY(text);
    const QString whole = b.TextOf(QStringLiteral("editor"));
    // The rows hold offsets counted by hand in this very text. If the text changes, the test stops
    // here instead of reporting every boundary as wrong.
    QCOMPARE(whole.size(), 63);
    // No right answer is -99, so an interface that leaves its outputs unwritten fails the
    // comparisons.
    int start = -99, end = -99;
    const QString got = Query(text, query, OffsetOf(offset, 63), boundary, &start, &end);
    QCOMPARE(start, expectStart);
    QCOMPARE(end, expectEnd);
    QCOMPARE(got, whole.mid(start, end - start));
}

void TestTextAccessibility::everyBoundaryAtTheEdges_data()
{
    QTest::addColumn<QString>("box");
    AddBoxRows("%s", [](QTestData &) {});
}

// Every boundary type and query at the offsets a hostile client picks: the answer is a range
// within the text and is the text of that range; outside the text it is empty.
void TestTextAccessibility::everyBoundaryAtTheEdges()
{
    QFETCH(QString, box);
    Boxes b;
    QAccessibleTextInterface *text = b.Text(box);
    QVERIFY(text);
    const QString whole = b.TextOf(box);
    const int n = int(whole.size());
    for (const char *written : {"-2", "-1", "0", "1", "n-1", "n", "n+1", "far"}) {
        const int offset = OffsetOf(QString::fromLatin1(written), n);
        // Relies on the enum running without gaps from CharBoundary to NoBoundary, six types. With
        // eight offsets and three queries this makes 144 questions for each box.
        for (int boundary = QAccessible::CharBoundary; boundary <= QAccessible::NoBoundary;
             ++boundary) {
            for (const char *query : {"at", "before", "after"}) {
                int start = -99, end = -99;
                const QString got =
                    Query(text, QString::fromLatin1(query), offset, boundary, &start, &end);
                // All the questions share one test row, so a failure has to name its own: "at 4
                // offset n+1" is the line query just past the end.
                const QString where =
                    QStringLiteral("%1 %2 offset %3").arg(query).arg(boundary).arg(written);
                QVERIFY2(0 <= start && start <= end && end <= n, qPrintable(where));
                QVERIFY2(got == whole.mid(start, end - start), qPrintable(where));
                // -1 is let through because it means the end, and n because it is the end itself;
                // both may have an answer. Beyond them, as with -2 or n+1, the text must be empty.
                if (offset < -1 || offset > n)
                    QVERIFY2(got.isEmpty(), qPrintable(where));
            }
        }
    }
    // Attributes follow the same rule for their range. Past the end there are none; for -1 only
    // the range is checked, not what the attributes say.
    int start = -99, end = -99;
    QCOMPARE(text->attributes(n + 1, &start, &end), QString());
    QVERIFY(0 <= start && start <= end && end <= n);
    text->attributes(-1, &start, &end);
    QVERIFY(0 <= start && start <= end && end <= n);
}

void TestTextAccessibility::extents_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("offset");
    QTest::addColumn<bool>("character");
    // The flag says whether a rectangle is expected. Unlike in a text range, -1 does not mean the
    // end here and has no rectangle, while n has one.
    for (const auto &[written, character] :
         std::initializer_list<std::pair<const char *, bool>>{{"-1", false},
                                                              {"0", true},
                                                              {"n-1", true},
                                                              {"n", true},
                                                              {"n+1", false},
                                                              {"far", false}}) {
        for (const char *box : {"editor", "memo"})
            QTest::addRow("%s: %s", box, written)
                << QString::fromLatin1(box) << QString::fromLatin1(written) << character;
    }
}

// A character's extents lie on the box where it shows; none outside the text. The end of the
// text gives the caret's place there.
void TestTextAccessibility::extents()
{
    QFETCH(QString, box);
    QFETCH(QString, offset);
    QFETCH(bool, character);
    Boxes b;
    QAccessibleTextInterface *text = b.Text(box);
    QVERIFY(text);
    const int n = text->characterCount();
    const QRect r = text->characterRect(OffsetOf(offset, n));
    // isEmpty() is also true for a rectangle without width, so the caret's place at n must be at
    // least one pixel wide.
    QCOMPARE(!r.isEmpty(), character);
    if (offset == QLatin1String("0")) {
        QWidget *w = b.Box(box);
        // characterRect() answers in screen coordinates, so the box is mapped to the screen before
        // the two are compared.
        const QRect onScreen(w->mapToGlobal(QPoint(0, 0)), w->size());
        QVERIFY2(onScreen.contains(r.center()),
                 qPrintable(QStringLiteral("%1 not in %2")
                                .arg(QVariant(r).toString(), QVariant(onScreen).toString())));
        // Back from the point to the character.
        QCOMPARE(text->offsetAtPoint(r.center()), 0);
    }
    // What Qt's bridge does for a range's extents (the whole text: the last line's too): it
    // asks each offset up to and including the end.
    QRect range;
    // The loop runs to n inclusive, so the caret's place at the end is joined in as well. Joining
    // with a null rectangle yields the other one, so range may start out null.
    for (int i = 0; i <= n; ++i)
        range |= text->characterRect(i);
    QVERIFY(!range.isEmpty());
}

void TestTextAccessibility::rangeExtents_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<QString>("answer");
    // The answers are words because the real rectangles depend on the font. A range that starts at
    // n is "none" even though characterRect(n) has a place: the caret's position is not a
    // character inside the range. A reversed range such as 3..1 is "none" too.
    for (const auto &[start, end, answer] :
         std::initializer_list<std::tuple<const char *, const char *, const char *>>{
             {"0", "n", "whole"},
             {"0", "far", "whole"},
             {"-1", "far", "whole"},
             {"0", "-1", "whole"},
             {"0", "1", "first"},
             {"n-1", "far", "last"},
             {"n", "far", "none"},
             {"far", "far", "none"},
             {"n+1", "n+5", "none"},
             {"3", "1", "none"}}) {
        for (const char *box : {"editor", "memo"})
            QTest::addRow("%s: %s..%s", box, start, end)
                << QString::fromLatin1(box) << QString::fromLatin1(start)
                << QString::fromLatin1(end) << QString::fromLatin1(answer);
    }
}

// The extents of a range as the AT-SPI guard answers them: the range clamped to the text, each
// character inside it asked once. Before, Qt's bridge asked every offset up to the end given:
// 0..INT_MAX did not answer within two minutes.
void TestTextAccessibility::rangeExtents()
{
    QFETCH(QString, box);
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(QString, answer);
    Boxes b;
    QAccessibleTextInterface *text = b.Text(box);
    QVERIFY(text);
    const int n = text->characterCount();
    const QRect r = RangeExtents(text, OffsetOf(start, n), OffsetOf(end, n));
    if (answer == QLatin1String("none")) {
        // isNull() asks for zero width and zero height, which is stricter than merely empty.
        QVERIFY2(r.isNull(), qPrintable(QVariant(r).toString()));
        return;
    }
    // Both must be real rectangles, or the comparisons below would prove nothing. For "whole" the
    // result must hold both and equal the answer for 0..n, so 0..INT_MAX and -1..INT_MAX have to
    // clamp to the same range.
    const QRect first = text->characterRect(0), last = text->characterRect(n - 1);
    QVERIFY(!first.isEmpty() && !last.isEmpty());
    if (answer == QLatin1String("first"))
        QCOMPARE(r, first);
    else if (answer == QLatin1String("last"))
        QCOMPARE(r, last);
    else
        QVERIFY2(r.contains(first) && r.contains(last) && r == RangeExtents(text, 0, n),
                 qPrintable(QVariant(r).toString()));
}

void TestTextAccessibility::pointsOverAndAroundTheBox_data()
{
    QTest::addColumn<QString>("box");
    AddBoxRows("%s", [](QTestData &) {});
}

// Hit tests over a grid that reaches well past the box: an offset within the text, or -1.
void TestTextAccessibility::pointsOverAndAroundTheBox()
{
    QFETCH(QString, box);
    Boxes b;
    QAccessibleTextInterface *text = b.Text(box);
    QVERIFY(text);
    const int n = text->characterCount();
    QWidget *w = b.Box(box);
    const QRect area(w->mapToGlobal(QPoint(0, 0)), w->size());
    for (int y = area.top() - 40; y <= area.bottom() + 40; y += 7) {
        for (int x = area.left() - 40; x <= area.right() + 40; x += 9) {
            const int offset = text->offsetAtPoint(QPoint(x, y));
            // n is allowed as well as the characters' offsets, since a hit can land at the end of
            // the text.
            QVERIFY2(offset >= -1 && offset <= n,
                     qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
        }
    }
    // A point far off any screen must miss. The extremes are halved so that mapping the point into
    // the box's coordinates does not itself overflow an int.
    QCOMPARE(text->offsetAtPoint(QPoint(INT_MIN / 2, INT_MAX / 2)), -1);
}

void TestTextAccessibility::caretAndSelection_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<QString>("expectStart");
    QTest::addColumn<QString>("expectEnd");
    // A reversed selection is swapped, 9..4 becoming 4..9, whereas a reversed range in
    // ranges_data() reads as empty.
    const QList<QStringList> cases = {
        {"within", "2", "7", "2", "7"},
        {"past the end", "31", "far", "31", "n"},
        {"to the end by -1", "3", "-1", "3", "n"},
        {"reversed", "9", "4", "4", "9"},
        {"before the text", "-7", "2", "0", "2"},
    };
    for (const QStringList &c : cases) {
        for (const char *box : {"editor", "memo"})
            QTest::addRow("%s: %s", box, qPrintable(c[0]))
                << QString::fromLatin1(box) << c[1] << c[2] << c[3] << c[4];
    }
}

// The selection a reader sets is the box's own selection, clamped to its text; so is the caret.
void TestTextAccessibility::caretAndSelection()
{
    QFETCH(QString, box);
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(QString, expectStart);
    QFETCH(QString, expectEnd);
    Boxes b;
    QAccessibleTextInterface *text = b.Text(box);
    QVERIFY(text);
    const QString whole = b.TextOf(box);
    const int n = int(whole.size());
    text->setSelection(0, OffsetOf(start, n), OffsetOf(end, n));
    int s = -99, e = -99;
    text->selection(0, &s, &e);
    QCOMPARE(s, OffsetOf(expectStart, n));
    QCOMPARE(e, OffsetOf(expectEnd, n));
    QCOMPARE(text->selectionCount(), 1);
    // A QTextCursor separates the paragraphs of its selection with U+2029 and not with a line
    // feed, so this is replaced before the comparison with the box's plain text.
    const QString selected = box == QLatin1String("editor")
                                 ? b.f.form->mmoCodeWindow->selectedText()
                                 : b.f.form->mmoComments->textCursor().selectedText().replace(
                                     QChar::ParagraphSeparator, QLatin1Char('\n'));
    QCOMPARE(selected, whole.mid(s, e - s));
    // Another selection than the first does not exist.
    text->selection(3, &s, &e);
    // e still held the end of the first selection, so the zeros show that the call wrote its
    // outputs and did not just return.
    QCOMPARE(s, 0);
    QCOMPARE(e, 0);
    text->removeSelection(0);
    QCOMPARE(text->selectionCount(), 0);
    // The caret follows the same clamping: -1 is the end, any lower number is the start, and an
    // offset past the text is the end.
    for (const auto &[to, at] : std::initializer_list<std::pair<const char *, const char *>>{
             {"-1", "n"}, {"far", "n"}, {"-9", "0"}, {"n-1", "n-1"}}) {
        text->setCursorPosition(OffsetOf(QString::fromLatin1(to), n));
        QCOMPARE(text->cursorPosition(), OffsetOf(QString::fromLatin1(at), n));
    }
    // There is no result to compare: the calls must only return, and cleanup() checks that they
    // printed nothing.
    text->scrollToSubstring(-5, INT_MAX);
    text->scrollToSubstring(INT_MAX, -5);
}

void TestTextAccessibility::textChangesUnderTheReader_data()
{
    QTest::addColumn<QString>("box");
    AddBoxRows("%s", [](QTestData &) {});
}

// The reader learned the length before the text shrank: its old offsets now lie past the end
// and answer as such; after the text grows again, the new text is read.
void TestTextAccessibility::textChangesUnderTheReader()
{
    QFETCH(QString, box);
    Boxes b;
    QAccessibleTextInterface *text = b.Text(box);
    QVERIFY(text);
    // Plays the part of the length a reader remembers; it is deliberately not updated when the
    // text changes.
    const int before = text->characterCount();
    const auto setText = [&](const QStringList &lines) {
        if (box == QLatin1String("editor"))
            b.f.form->mmoCodeWindow->SetLines(lines);
        else
            b.f.form->mmoComments->SetLines(lines);
    };
    setText({QStringLiteral("ab")});
    QCOMPARE(text->characterCount(), 2);
    QCOMPARE(text->text(0, before), QStringLiteral("ab"));
    int start = -99, end = -99;
    // In the editor the remembered last offset is 62, far past the new end at 2, so it has no line
    // and, below, no rectangle.
    QCOMPARE(text->textAtOffset(before - 1, QAccessible::LineBoundary, &start, &end), QString());
    QCOMPARE(text->characterRect(before - 1), QRect());
    QVERIFY(text->cursorPosition() <= 2);
    setText({QStringLiteral("first"), QStringLiteral("second line")});
    QCOMPARE(text->text(0, -1), b.TextOf(box));
    // "first" and its line feed take offsets 0 to 5, so offset 8 lies in the second line, which as
    // the last one has no line feed.
    QCOMPARE(text->textAtOffset(8, QAccessible::LineBoundary, &start, &end),
             QStringLiteral("second line"));
    // With no text at all, offset 0 is both start and end; a word asked there must be empty and
    // not reach for a character before it.
    setText({});
    QCOMPARE(text->characterCount(), 0);
    QCOMPARE(text->text(0, -1), QString());
    QCOMPARE(text->textAtOffset(0, QAccessible::WordBoundary, &start, &end), QString());
    QCOMPARE(text->characterRect(1), QRect());
}

// QScintilla tells only its own interface of edits; ours tells the reader instead, at the
// place of the edit.
void TestTextAccessibility::editorTellsOfItsEdits()
{
    Boxes b;
    TSynMemo *editor = b.f.form->mmoCodeWindow;
    // Qt creates an interface when it is first asked for, so this query has to come before the
    // edits that are to be reported.
    QVERIFY(b.Text(QStringLiteral("editor")));
    g_watched = editor;
    SetAccessibilitySink(RecordTextEvent);
    editor->setFocus();
    // Lines and columns count from 0, so this is the start of "begin", offset 17 in the text.
    editor->setCursorPosition(1, 0);
    QTest::keyClick(editor, Qt::Key_X);
    // Typing left the caret behind the "x". It is moved back so that Delete removes the "x" and
    // not the "b" after it.
    editor->setCursorPosition(1, 0);
    QTest::keyClick(editor, Qt::Key_Delete);
    // The sink is removed before the comparisons, so that later events cannot join the list while
    // it is being checked.
    SetAccessibilitySink(nullptr);
    g_watched = nullptr;
    // Exactly one event for each key: an edit reported twice would fail here as surely as one not
    // reported.
    QCOMPARE(g_textEvents.size(), 2);
    QCOMPARE(g_textEvents[0]->type(), QAccessible::TextInserted);
    // The first line with its line feed is 17 characters long, so the start of the second line is
    // offset 17.
    QCOMPARE(static_cast<QAccessibleTextInsertEvent *>(g_textEvents[0])->changePosition(), 17);
    QCOMPARE(static_cast<QAccessibleTextInsertEvent *>(g_textEvents[0])->textInserted(),
             QStringLiteral("x"));
    QCOMPARE(g_textEvents[1]->type(), QAccessible::TextRemoved);
    QCOMPARE(static_cast<QAccessibleTextRemoveEvent *>(g_textEvents[1])->textRemoved(),
             QStringLiteral("x"));
    qDeleteAll(g_textEvents);
    g_textEvents.clear();
}

QTEST_MAIN(TestTextAccessibility)
#include "tst_textaccessibility.moc"
