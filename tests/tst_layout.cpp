// The window built from the built-in layout: its components, bindings, captions, fonts,
// stacking and start-up look.
#include "formfixture.h"
#include "resources/form1_layout.h"

#include <QFontInfo>

namespace {
// Looks at direct children alone, since children() does not descend. The cast accepts derived
// classes too, so counting QWidget counts controls of every kind, while objects such as timers add
// nothing.
template <class T> int CountChildren(QWidget *parent)
{
    int n = 0;
    // The comparison yields a bool, which adds 1 for a match and 0 for a child of another type.
    for (QObject *o : parent->children())
        n += qobject_cast<T *>(o) != nullptr;
    return n;
}

using N = void (TForm1::*)(TObject *);
// One row of the expected wiring: which handler answers which event of which component. The names
// are plain C strings, so they can also be passed straight to QVERIFY2 as a failure message.
struct Expected {
    const char *component;
    const char *event;
    LayoutBinding::Handler handler;
};
// Two tests read this table. bindings() holds it against the layout's own list, and
// handlersOnlyWhereBound() holds it against the events set on the built controls. A binding added
// to the layout needs a row here, or the size check fails. Component and event together form the
// key and must not repeat, while one handler may serve several components, as imgMinimapClick does
// for imgMinimap and bvlViewer. Handlers taking just the sender are written through N, which fixes
// that signature.
const Expected kBindings[] = {
    {"Form1", "OnCreate", N(&TForm1::FormCreate)},
    {"Form1", "OnKeyPress", &TForm1::FormKeyPress},
    {"pnlWorkspace", "OnKeyPress", &TForm1::FormKeyPress},
    {"Button1", "OnKeyPress", &TForm1::FormKeyPress},
    {"Button2", "OnKeyPress", &TForm1::FormKeyPress},
    {"Form1", "OnKeyDown", &TForm1::FormKeyDown},
    {"pnlWorkspace", "OnKeyDown", &TForm1::FormKeyDown},
    {"Button1", "OnKeyDown", &TForm1::FormKeyDown},
    {"Button2", "OnKeyDown", &TForm1::FormKeyDown},
    {"pnlWorkspace", "OnClick", N(&TForm1::pnlWorkspaceClick)},
    {"pnlWorkspace", "OnMouseDown", &TForm1::pnlWorkspaceMouseDown},
    {"pnlWorkspace", "OnMouseMove", &TForm1::pnlWorkspaceMouseMove},
    {"pnlWorkspace", "OnMouseUp", &TForm1::pnlWorkspaceMouseUp},
    {"pnlWorkspace", "OnMouseWheel", &TForm1::pnlWorkspaceMouseWheel},
    {"Button1", "OnClick", N(&TForm1::Button1Click)},
    {"Button2", "OnClick", N(&TForm1::Button2Click)},
    {"imgMac", "OnClick", N(&TForm1::imgMacClick)},
    {"imgWin32", "OnClick", N(&TForm1::imgWin32Click)},
    {"lblMethod5", "OnClick", N(&TForm1::lblMethod5Click)},
    {"tmrPan", "OnTimer", N(&TForm1::tmrPanTimer)},
    {"imgMinimap", "OnClick", N(&TForm1::imgMinimapClick)},
    {"bvlViewer", "OnClick", N(&TForm1::imgMinimapClick)},
    {"tmrMsg", "OnTimer", N(&TForm1::tmrMsgTimer)},
    {"imgClassNoGlowYellow", "OnMouseEnter", N(&TForm1::imgClassNoGlowYellowMouseEnter)},
    {"imgClassNoGlowYellow", "OnMouseLeave", N(&TForm1::imgClassNoGlowYellowMouseLeave)},
    {"imgClassGlowYellow", "OnClick", N(&TForm1::imgClassGlowYellowClick)},
    {"imgClassGlowYellow", "OnMouseEnter", N(&TForm1::imgClassGlowYellowMouseEnter)},
    {"imgClassGlowYellow", "OnMouseLeave", N(&TForm1::imgClassGlowYellowMouseLeave)},
    {"imgContainerEmpty", "OnMouseEnter", N(&TForm1::imgContainerEmptyMouseEnter)},
    {"imgClassDisconnected", "OnMouseDown", &TForm1::imgClassDisconnectedMouseDown},
    {"imgClassDisconnected", "OnMouseMove", &TForm1::imgClassDisconnectedMouseMove},
    {"imgClassDisconnected", "OnMouseUp", &TForm1::imgClassDisconnectedMouseUp},
    {"imgClassDisconnected", "OnMouseLeave", N(&TForm1::imgClassDisconnectedMouseLeave)},
    // The keyboard's ways to the same: each control the focus reaches hears Esc and the
    // arrows, the minimap its own keys.
    {"Form1", "OnActiveControlChange", N(&TForm1::FormActiveControlChange)},
    {"imgClassNoGlowYellow", "OnKeyPress", &TForm1::FormKeyPress},
    {"imgClassNoGlowYellow", "OnKeyDown", &TForm1::FormKeyDown},
    {"imgClassNoGlowYellow", "OnEnter", N(&TForm1::imgClassNoGlowYellowEnter)},
    {"imgClassGlowYellow", "OnKeyPress", &TForm1::FormKeyPress},
    {"imgClassGlowYellow", "OnKeyDown", &TForm1::FormKeyDown},
    {"imgClassGlowYellow", "OnEnter", N(&TForm1::imgClassGlowYellowEnter)},
    {"imgClassGlowYellow", "OnExit", N(&TForm1::imgClassGlowYellowExit)},
    {"mmoComments", "OnExit", N(&TForm1::mmoCommentsExit)},
    {"imgMac", "OnKeyPress", &TForm1::FormKeyPress},
    {"imgMac", "OnKeyDown", &TForm1::FormKeyDown},
    {"imgWin32", "OnKeyPress", &TForm1::FormKeyPress},
    {"imgWin32", "OnKeyDown", &TForm1::FormKeyDown},
    {"lblMethod5", "OnKeyPress", &TForm1::FormKeyPress},
    {"lblMethod5", "OnKeyDown", &TForm1::FormKeyDown},
    {"imgClassDisconnected", "OnKeyPress", &TForm1::FormKeyPress},
    {"imgClassDisconnected", "OnKeyDown", &TForm1::FormKeyDown},
    {"imgClassDisconnected", "OnPress", N(&TForm1::imgClassDisconnectedPress)},
    {"imgMinimap", "OnKeyPress", &TForm1::FormKeyPress},
    {"imgMinimap", "OnKeyDown", &TForm1::imgMinimapKeyDown},
};

// The control the pointer belongs to at a point of the workspace.
QString ControlAtWorkspace(FormFixture &f, QPoint ws)
{
    // The driver turns workspace coordinates into window coordinates, which childAt() on the form
    // expects.
    PointerDriver d(f);
    // childAt() returns the topmost, innermost child that is not hidden, so the answer reflects
    // both stacking order and visibility. It is null when no child lies there.
    QWidget *w = f.form->childAt(d.WorkspaceToWindow(ws));
    // The widget hit can be an inner part of a control, as with the viewport of a memo. ControlOf
    // leads from it to the control that has the name.
    TControl *c = w ? TControl::ControlOf(w) : nullptr;
    // With nothing hit the result is an empty string, so the caller's comparison fails and prints
    // the name it wanted.
    return c ? c->Name() : QString();
}
} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// test it is named after. Tests that need the window build a FormFixture of their own, so changes
// one test makes to its form do not reach the next.
class TestLayout : public QObject {
    Q_OBJECT
private slots:
    void componentTree();
    void bindings();
    void handlersOnlyWhereBound();
    void noWarningsWhileBuilding();
    void stacking_data();
    void stacking();
    void minimapStacking();
    void captionsAndLines();
    void labelsSizeToText();
    void labelSizedWhenShown();
    void fonts();
    void courierFamily_data();
    void courierFamily();
    void pictures();
    void stretchedPictures();
    void startLook();
};

// Checks the tree from two sides: counts per type under each parent, then a walk over the whole
// window that counts components and checks their names. A component added to the layout changes
// several of these numbers together.
void TestLayout::componentTree()
{
    FormFixture f;
    QWidget *ws = f.form->pnlWorkspace;
    QCOMPARE(CountChildren<TBevel>(ws), 6);
    QCOMPARE(CountChildren<TLine>(ws), 42);
    QCOMPARE(CountChildren<TImage>(ws), 53);
    QCOMPARE(CountChildren<TLabel>(ws), 34);
    QCOMPARE(CountChildren<TSynMemo>(ws), 1);
    QCOMPARE(CountChildren<TMemo>(ws), 1);
    QCOMPARE(CountChildren<TButton>(ws), 2);
    // The sum of the counts above: 6 + 42 + 53 + 34 + 1 + 1 + 2 = 139. A widget of any other type
    // placed directly in the workspace would break this line though the others still hold.
    QCOMPARE(CountChildren<QWidget>(ws), 139);
    QCOMPARE(CountChildren<TImage>(f.form->pnlMiniMap), 2);
    QCOMPARE(CountChildren<TLabel>(f.form->pnlMiniMap), 4);
    // Again the sum, 2 images and 4 labels, so the minimap panel holds no further widget.
    QCOMPARE(CountChildren<QWidget>(f.form->pnlMiniMap), 6);
    QCOMPARE(CountChildren<TTimer>(f.form), 2);
    QCOMPARE(CountChildren<TSynFreePascalSyn>(f.form), 1);
    // Every component is a member under its own name, so names are unique in the window.
    const auto all = f.form->findChildren<QObject *>();
    QSet<QString> names;
    // findChildren() leaves out the object it is called on, so the count starts with the form.
    int components = 1; // the form itself
    for (QObject *o : all) {
        // Unlike children(), findChildren() descends, so it also meets Qt's own helper widgets,
        // such as the viewports inside the memos. Those are not components and must stay out of
        // the count. For an object that is no widget the inner cast gives null, and the two casts
        // after it pick out timers and the highlighter.
        if (TControl::FromWidget(qobject_cast<QWidget *>(o)) || qobject_cast<TTimer *>(o)
            || qobject_cast<TSynFreePascalSyn *>(o)) {
            ++components;
            // The look-up has to come before the insertion, or each name would be found as its own
            // duplicate.
            QVERIFY2(!names.contains(o->objectName()), qPrintable(o->objectName()));
            names.insert(o->objectName());
        }
    }
    // The form, 139 controls in the workspace, 6 in the minimap, 2 timers and the highlighter make
    // 149. The base panel, the workspace, the minimap panel and the message label bring it to 153.
    QCOMPARE(components, 153);
    QCOMPARE(f.form->imgClassDisconnected->parentWidget(), f.form->pnlWorkspace);
    QCOMPARE(f.form->pnlMiniMap->parentWidget(), f.form->pnlBase);
    QCOMPARE(f.form->lblMsg->parentWidget(), f.form);
}

void TestLayout::bindings()
{
    const auto actual = Form1LayoutBindings();
    // Equal sizes matter because the loop looks in one direction only. As the pairs in the table
    // are distinct, finding each of them among equally many entries leaves no place for an
    // unexpected or doubled binding.
    QCOMPARE(actual.size(), std::size(kBindings));
    for (const Expected &e : kBindings) {
        // Searches by component and event, so the order in which the layout lists its bindings is
        // free.
        const auto it = std::find_if(actual.begin(), actual.end(), [&](const LayoutBinding &b) {
            return b.component == e.component && b.event == e.event;
        });
        // QVERIFY2 leaves the test on failure, so the iterator is not dereferenced below when the
        // binding is absent.
        QVERIFY2(it != actual.end(), e.component);
        QVERIFY2(it->handler == e.handler,
                 qPrintable(QStringLiteral("%1.%2").arg(e.component, e.event)));
    }
}

// Where bindings() reads the list, this test reads the finished controls, and so shows that the
// list was applied. The form itself is not among its own children and is not examined here.
void TestLayout::handlersOnlyWhereBound()
{
    FormFixture f;
    // Holds keys such as "Button1.OnClick", built in the same form as those looked up below.
    QSet<QString> bound;
    for (const Expected &e : kBindings)
        bound.insert(QStringLiteral("%1.%2").arg(e.component, e.event));
    for (QWidget *w : f.form->findChildren<QWidget *>()) {
        TControl *c = TControl::FromWidget(w);
        if (!c)
            continue;
        // Nine events are read from each control. Table rows for other events, such as OnEnter,
        // OnExit, OnPress or OnTimer, are not checked by this loop.
        const std::pair<const char *, bool> events[] = {
            {"OnClick", bool(c->OnClick)},           {"OnMouseEnter", bool(c->OnMouseEnter)},
            {"OnMouseLeave", bool(c->OnMouseLeave)}, {"OnMouseDown", bool(c->OnMouseDown)},
            {"OnMouseMove", bool(c->OnMouseMove)},   {"OnMouseUp", bool(c->OnMouseUp)},
            {"OnKeyPress", bool(c->OnKeyPress)},     {"OnKeyDown", bool(c->OnKeyDown)},
            {"OnMouseWheel", bool(c->OnMouseWheel)}};
        for (const auto &[event, set] : events) {
            const QString key = QStringLiteral("%1.%2").arg(c->Name(), event);
            // Equality works both ways: a missing handler fails, and so does an extra one.
            // Button1.OnClick is in the table and must be set; Button2.OnMouseDown is not and must
            // be empty.
            QVERIFY2(set == bound.contains(key), qPrintable(key));
        }
    }
}

void TestLayout::noWarningsWhileBuilding()
{
    // Has to stand before the fixture, because only messages that arrive after this call count.
    // The pattern matches any text, so a single warning during construction fails the test.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
    FormFixture f(false);
    QVERIFY(f.form->mmoCodeWindow);
}

// Each row gives a point in workspace coordinates, the zoom level, whether the class highlight is
// on, and the control expected on top there. Several rows work in pairs, with the same point in
// two states or neighbouring points on both sides of an edge.
void TestLayout::stacking_data()
{
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<int>("level");
    QTest::addColumn<bool>("lit");
    QTest::addColumn<QString>("control");
    // This row and the next probe the same point. Only the highlight differs, and the glowing
    // picture must then take the pointer from the plain one.
    QTest::newRow("TIterator") << QPoint(270, 165) << 0 << false << "imgClassNoGlowYellow";
    QTest::newRow("TIterator lit") << QPoint(270, 165) << 0 << true << "imgClassGlowYellow";
    QTest::newRow("TIterator's last own row")
        << QPoint(270, 191) << 0 << false << "imgClassNoGlowYellow";
    // One pixel below the previous row's point the answer changes from the class picture to Line1,
    // which pins the exact row where the line's control takes over. The next row expects Line1
    // with the highlight on as well.
    QTest::newRow("TIterator's bottom rows") << QPoint(270, 192) << 0 << false << "Line1";
    QTest::newRow("TIterator's bottom row") << QPoint(240, 194) << 0 << true << "Line1";
    QTest::newRow("line above a class box") << QPoint(300, 224) << 0 << false << "Line11";
    // This row and the next share column 1828: at 870 the class box answers, at 1010 the line
    // does. Reversing the stacking of boxes and lines would show up in the first of them.
    QTest::newRow("class box above an early stem") << QPoint(1828, 870) << 0 << false << "Image16";
    QTest::newRow("early stem between boxes") << QPoint(1828, 1010) << 0 << false << "Line27";
    // Belongs with the "lit blue" row below: 455 still falls through to the workspace and 456 hits
    // the glowing picture, so a shift by one pixel is noticed.
    QTest::newRow("lit blue one row lower") << QPoint(198, 455) << 0 << true << "pnlWorkspace";
    QTest::newRow("frames let the pointer through")
        << QPoint(1500, 800) << 0 << false << "pnlWorkspace";
    QTest::newRow("lit blue") << QPoint(198, 456) << 0 << true << "imgClassGlowBlue";
    QTest::newRow("memo above frame and line") << QPoint(430, 210) << 0 << true << "mmoComments";
    QTest::newRow("level 0 small class") << QPoint(2150, 290) << 0 << false << "imgClassSmall";
    // From here the zoom level matters. Labels of levels 1 and 2 start hidden, so these points
    // depend on the level applied in stacking().
    QTest::newRow("level 1 label over level 2") << QPoint(2100, 280) << 1 << false << "lblMed1";
    QTest::newRow("level 2 label") << QPoint(2120, 280) << 2 << false << "lblMethod1";
    QTest::newRow("Expose over the end of FScanner")
        << QPoint(2200, 162) << 2 << false << "lblExpose";
    QTest::newRow("sign over the large class") << QPoint(2010, 245) << 2 << false << "imgWin32";
    QTest::newRow("button above its frame") << QPoint(1700, 228) << 0 << false << "Button1";
    QTest::newRow("class above the container")
        << QPoint(2880, 400) << 0 << false << "imgClassDisconnected";
    QTest::newRow("empty container above the full one")
        << QPoint(2600, 400) << 0 << false << "imgContainerEmpty";
}

void TestLayout::stacking()
{
    QFETCH(QPoint, at);
    QFETCH(int, level);
    QFETCH(bool, lit);
    QFETCH(QString, control);
    FormFixture f;
    // childAt() finds nothing outside the window, and the rows reach as far as x = 2880 and y =
    // 1010, so the window is made large enough to hold them all.
    f.SetWindowSize({3200, 1900});
    f.SetOffset({0, 0});
    // The shared ZoomLevel is set along with the call, so that the global and the level applied to
    // the controls agree.
    ZoomLevel = level;
    f.form->ApplyZoomLevel(level);
    if (lit)
        f.form->ShowClassHighlight();
    // A wrong stacking order, a wrong visibility and a misplaced control all show up here as
    // another name than the expected one.
    QCOMPARE(ControlAtWorkspace(f, at), control);
}

void TestLayout::minimapStacking()
{
    FormFixture f;
    f.SetWindowSize({1216, 679});
    const auto at = [&](QPoint p) {
        // The points are given in the panel's client area, inside its border, while childAt()
        // counts from the panel's outer corner. ClientToOwn makes up the difference.
        QWidget *w = f.form->pnlMiniMap->childAt(ClientToOwn(f.form->pnlMiniMap, p));
        return TControl::ControlOf(w)->Name();
    };
    QCOMPARE(at({20, 8}), QStringLiteral("bvlViewer")); // the marker covers "Iterators"
    QCOMPARE(at({160, 22}), QStringLiteral("Label13")); // "FileHandling"
    QCOMPARE(at({250, 150}), QStringLiteral("imgMinimap"));
}

// Compares texts character by character, including the CR LF pairs inside captions and the leading
// and trailing blanks. The label sizes checked in labelsSizeToText() depend on those blanks and
// breaks.
void TestLayout::captionsAndLines()
{
    FormFixture f;
    QCOMPARE(f.form->Label4->Caption(),
             QStringLiteral("Mouse over TIterator to show properties\r\nClick to keep displaying "
                            "when mouse leaves."));
    QCOMPARE(f.form->Label5->Caption(),
             QStringLiteral(
                 "On Max Zoom: \r\n  - Click on the OS sign to show method for different OS\r\n"
                 "  - Click on the 'Reset' method to edit code.\r\n    "));
    QCOMPARE(
        f.form->Label15->Caption(),
        QStringLiteral("A possible representation for a container wrapping an interfaced class.\r\n"
                       "Drag the interfaced class into the container to connect it."));
    QCOMPARE(f.form->lblScanner->Caption(), QStringLiteral("FScanner: TScanner; "));
    QCOMPARE(f.form->Button1->text(), QStringLiteral("<Click here to simulate zoom in>"));
    QCOMPARE(f.form->Button2->text(), QStringLiteral("<Click here to simulate zoom out>"));
    QCOMPARE(f.form->pnlWorkspace->Caption(), QStringLiteral("Workspace"));
    QCOMPARE(f.form->Caption(), QStringLiteral("Form1"));
    // What the task bar and window lists show is the application's title alone.
    QCOMPARE(f.form->windowTitle(), QStringLiteral("Quillmere"));
    // The leading blanks of the last two entries are part of the text. With wrapping off, as
    // checked below, these six lines are also the six lines displayed.
    QCOMPARE(f.form->mmoComments->Lines(),
             QStringList({"TIterator is an abstract base", "class for all types of iterators.",
                          "It defines the following abstract", "methods:", "  Next", "  Empty"}));
    QCOMPARE(f.form->mmoCodeWindow->Lines(),
             QStringList(
                 {"procedure Reset;", "begin", "  FOptions := [];", "  FScanner.Reset;", "end;"}));
    QCOMPARE(f.form->mmoComments->lineWrapMode(), QPlainTextEdit::NoWrap);
    QCOMPARE(f.form->mmoComments->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QVERIFY(!f.form->mmoComments->isReadOnly());
}

void TestLayout::labelsSizeToText()
{
    FormFixture f;
    // Four lines, the last of blanks; the trailing blank of FScanner counts.
    const QFontMetrics fm5(f.form->Label5->font());
    // The caption has three line breaks, so it makes four lines although the last holds only
    // blanks. Lines are stacked at the font's height without extra leading: a height of 16 would
    // give 64.
    QCOMPARE(f.form->Label5->Height(), 4 * fm5.height());
    const QFontMetrics fmScanner(f.form->lblScanner->font());
    QCOMPARE(f.form->lblScanner->Width(),
             fmScanner.horizontalAdvance(QStringLiteral("FScanner: TScanner; ")));
    // The design font's sizes roughly hold with the fonts found here.
    const struct {
        TLabel *label;
        int width;
    } designed[] = {{f.form->Label1, 44},      {f.form->Label5, 267},    {f.form->Label15, 341},
                    {f.form->lblScanner, 161}, {f.form->lblMed1, 153},   {f.form->lblProc, 73},
                    {f.form->lblExpose, 129},  {f.form->lblIterator, 45}};
    // The tolerance is a fifth of the designed width, in whole pixels: 44 allows a difference of
    // 8, so 36 to 52 pass, and 267 allows 53. This leaves room for a substitute font while a label
    // of quite another size still fails.
    for (const auto &d : designed)
        QVERIFY2(std::abs(d.label->Width() - d.width) <= d.width / 5,
                 qPrintable(QStringLiteral("%1: %2 vs %3")
                                .arg(d.label->Name())
                                .arg(d.label->Width())
                                .arg(d.width)));
    // A font set by Qt itself, not through SetFont, sizes the label anew too.
    TLabel *scanner = f.form->lblScanner;
    QFont bigger = scanner->font();
    // Doubling works because the label's font is sized in pixels; for a font sized in points
    // pixelSize() would be -1.
    bigger.setPixelSize(2 * bigger.pixelSize());
    scanner->setFont(bigger);
    QCOMPARE(scanner->Width(), QFontMetrics(bigger).horizontalAdvance(scanner->Caption()));
    QCOMPARE(scanner->Height(), QFontMetrics(bigger).height());
    QCOMPARE(f.form->Label5->Color(), clWindow);
    // Label5 has just been checked to have the window colour, and lblMsg is left out. The
    // remaining labels must have no colour of their own.
    for (TLabel *l : f.form->findChildren<TLabel *>())
        if (l != f.form->Label5 && l != f.form->lblMsg)
            QVERIFY2(l->Color() == clNone, qPrintable(l->Name()));
}

void TestLayout::labelSizedWhenShown()
{
    // A hidden label measures its text only when it is shown: the size Qt itself holds must
    // then be right before the first paint, not only the size the form code asks for.
    FormFixture f;
    f.form->show();
    // The window has to be on screen first, or the later Show() on the label would not make it
    // truly visible.
    QVERIFY(QTest::qWaitForWindowExposed(f.form));
    TLabel *label = f.form->Label1;
    // Caption and font both change while the label is hidden. The size after Show() must therefore
    // take in both: the new text measured in the bold font.
    label->Hide();
    const QString caption = QStringLiteral("A far longer caption than the designed one");
    label->SetCaption(caption);
    QFont bold = label->font();
    bold.setBold(true);
    label->SetFont(bold);
    label->Show();
    const QFontMetrics fm(bold);
    // No events are processed between Show() and this line, so the widget's size must already be
    // right when Show() returns.
    QCOMPARE(label->Widget()->size(), QSize(fm.horizontalAdvance(caption), fm.height()));
    // Shown already: at once.
    label->SetCaption(QStringLiteral("AI"));
    QCOMPARE(label->Widget()->width(), fm.horizontalAdvance(QStringLiteral("AI")));
}

void TestLayout::fonts()
{
    FormFixture f;
    const struct {
        TLabel *label;
        bool bold, underline;
    } courier[] = {{f.form->lblProc, true, false},
                   {f.form->lblFunc1, true, false},
                   {f.form->lblMethod5, false, false},
                   {f.form->lblExpose, false, true}};
    // These labels cover the variants of the Courier style: bold, plain and underlined, all at 13
    // pixels.
    for (const auto &c : courier) {
        const QFont font = c.label->font();
        QCOMPARE(font.pixelSize(), 13);
        QVERIFY(font.fixedPitch());
        QCOMPARE(font.bold(), c.bold);
        QCOMPARE(font.underline(), c.underline);
        // The font itself only tells what was requested. QFontInfo tells which face was really
        // matched, so a proportional substitute is caught here and not by the check above.
        QVERIFY2(QFontInfo(font).fixedPitch(), qPrintable(QFontInfo(font).family()));
    }
    // fontconfig must find a face with Courier New's metrics.
    QCOMPARE(QFontInfo(f.form->lblProc->font()).family(), QStringLiteral("Liberation Mono"));
    QCOMPARE(f.form->mmoComments->palette().color(QPalette::Text), QColor(0, 128, 0));
    QCOMPARE(f.form->mmoComments->font().pixelSize(), 13);
}

void TestLayout::courierFamily_data()
{
    QTest::addColumn<QStringList>("installed");
    QTest::addColumn<QString>("family");
    const QString courier = QStringLiteral("Courier New");
    const QString liberation = QStringLiteral("Liberation Mono");
    // The twin comes first in the list and Courier New still wins, so the choice follows
    // preference and not the order of the installed names.
    QTest::newRow("both") << QStringList{liberation, courier} << courier;
    QTest::newRow("only the metric twin")
        << QStringList{QStringLiteral("DejaVu Sans"), liberation} << liberation;
    // The result is the usual spelling of the name, not the one found in the list.
    QTest::newRow("names in another case")
        << QStringList{QStringLiteral("liberation mono")} << liberation;
    // Qt adds the foundry in brackets when several offer a family of the same name. The suffix
    // must neither prevent the match nor appear in the result.
    QTest::newRow("made by several foundries")
        << QStringList{QStringLiteral("Liberation Mono [Red Hat]")} << liberation;
    // fontconfig's own substitution then decides.
    QTest::newRow("neither") << QStringList{QStringLiteral("DejaVu Sans Mono")} << courier;
    // An empty list is valid input and gives Courier New, just as a list without either face does.
    QTest::newRow("none at all") << QStringList{} << courier;
}

void TestLayout::courierFamily()
{
    QFETCH(QStringList, installed);
    QFETCH(QString, family);
    // The installed families are passed in, so the result does not depend on the fonts of the
    // machine running the test.
    QCOMPARE(CourierNewFamily(installed), family);
}

void TestLayout::pictures()
{
    FormFixture f;
    for (TImage *img : f.form->findChildren<TImage *>()) {
        QVERIFY2(!img->Picture().isNull(), qPrintable(img->Name()));
        // An unstretched picture is drawn at its own size, so control and picture must agree,
        // measured in logical pixels. Stretched controls are exempt, as their size is independent
        // of the picture's.
        if (!img->Stretch())
            QCOMPARE(img->size(), img->Picture().deviceIndependentSize().toSize());
    }
    // Every plain class box shares one decoded picture.
    QCOMPARE(f.form->Image1->Picture().cacheKey(), f.form->imgClassSmall->Picture().cacheKey());
    QCOMPARE(f.form->imgContainerEmpty->Picture().size(), QSize(213, 179));
    // The control is 2 pixels smaller than its picture each way, which the loop above accepts only
    // because this image is stretched.
    QCOMPARE(f.form->imgContainerEmpty->size(), QSize(211, 177));
}

void TestLayout::stretchedPictures()
{
    FormFixture f;
    f.SetWindowSize({1216, 679});
    // The container's 213 x 179 drawing fills its 211 x 177 control: the outline stays on
    // the control's last column and row.
    const QImage box = f.form->imgContainerEmpty->grab().toImage();
    QCOMPARE(box.size(), QSize(211, 177));
    // Column 210 is the last of 211 and row 88 the middle of 177. Drawn unscaled, the picture
    // would lose its last two columns and rows, and the dark outline with them. The centre,
    // checked below, must stay light.
    QVERIFY(qGray(box.pixel(210, 88)) < 80);
    QVERIFY(qGray(box.pixel(105, 176)) < 80);
    QVERIFY(qGray(box.pixel(105, 88)) > 200);
    // The marker, stretched to 138 x 102, lets the minimap's green show through.
    QCOMPARE(f.form->bvlViewer->size(), QSize(138, 102));
    const QImage panel = f.form->pnlMiniMap->grab().toImage();
    // grab() includes the panel's border, so the client point is converted before the pixel is
    // read. It also paints the child controls, so the pixel shows the marker blended over the
    // minimap.
    const QRgb underMarker = panel.pixel(ClientToOwn(f.form->pnlMiniMap, {20, 30}));
    QVERIFY2(qGreen(underMarker) > 200 && qRed(underMarker) < 120,
             qPrintable(QColor(underMarker).name()));
}

// Collects the names of all hidden controls in the workspace and compares them with the complete
// expected list. A control hidden by mistake fails the test just as one wrongly shown does.
void TestLayout::startLook()
{
    FormFixture f;
    QStringList hidden;
    for (QObject *o : f.form->pnlWorkspace->children())
        if (auto *c = TControl::FromWidget(qobject_cast<QWidget *>(o)); c && !c->Visible())
            hidden << c->Name();
    hidden.sort();
    QStringList expected = {"imgContainerFull",   "imgClassMed",      "imgClassLarge",
                            "imgWin32",           "imgMac",           "mmoCodeWindow",
                            "imgClassGlowYellow", "imgClassGlowBlue", "imgClassGlowGreen",
                            "lblIterator",        "mmoComments"};
    // The labels of zoom levels 1 and 2 are taken from the form code's own lists instead of being
    // named here. Level 0 is left out because its labels are visible at the start.
    for (const auto &list : {LevelControls[1], LevelControls[2]})
        for (TLabel *l : list)
            expected << l->Name();
    // Both lists are sorted, so neither the order of creation nor the order written here matters.
    expected.sort();
    QCOMPARE(hidden, expected);
    QCOMPARE(f.form->lblMsg->Caption(), QStringLiteral("Press 'Esc' to quit."));
    // Nothing in the minimap starts hidden.
    for (QObject *o : f.form->pnlMiniMap->children())
        QVERIFY(TControl::FromWidget(qobject_cast<QWidget *>(o))->Visible());
}

// Creates the application object the widgets need and runs the slots. The moc include after it is
// required because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestLayout)
#include "tst_layout.moc"
