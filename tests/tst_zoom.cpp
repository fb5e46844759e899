// Zoom levels, the platform sign and the code editor at the top level.
#include "formfixture.h"

namespace {
// Everything whose visibility depends on the zoom level, with the rule that gives it.
struct Expectation {
    // Must match the widget's object name exactly, because Mismatches looks the control up by it.
    const char *name;
    // Answers for one control from the three arguments alone, so the expected state never depends
    // on what was clicked before.
    std::function<bool(int level, bool mac, bool code)> visible;
};

// The table is built afresh on each call, and a control that is not in it goes unchecked by
// Mismatches. No rule reads mac or code below level 2, so there the two choices must make no
// visible difference.
std::vector<Expectation> Expectations()
{
    std::vector<Expectation> e = {
        {"imgClassSmall", [](int l, bool, bool) { return l == 0; }},
        {"imgClassMed", [](int l, bool, bool) { return l == 1; }},
        {"imgClassLarge", [](int l, bool, bool) { return l == 2; }},
        {"imgWin32", [](int l, bool mac, bool) { return l == 2 && !mac; }},
        {"lblWin32", [](int l, bool mac, bool) { return l == 2 && !mac; }},
        {"imgMac", [](int l, bool mac, bool) { return l == 2 && mac; }},
        {"lblMac", [](int l, bool mac, bool) { return l == 2 && mac; }},
        {"mmoCodeWindow", [](int l, bool, bool code) { return l == 2 && code; }},
        {"Label5", [](int, bool, bool) { return true; }},
    };
    // The lambda captures nothing and n points to a string literal, so the stored entries stay
    // valid after the loop ends.
    for (const char *n : {"lblMed1", "lblMed2", "lblMed3", "lblMed4", "lblMed5", "lblMed6"})
        e.push_back({n, [](int l, bool, bool) { return l == 1; }});
    for (const char *n : {"lblScanner", "lblOptions", "lblExpose", "lblMethod1", "lblMethod2",
                          "lblMethod3", "lblMethod4", "lblMethod5", "lblProc", "lblProc1",
                          "lblProc2", "lblProc3", "lblFunc", "lblFunc1"})
        e.push_back({n, [](int l, bool, bool) { return l == 2; }});
    return e;
}

// Returns the names of the controls in the wrong state, separated by spaces, so that a failed
// comparison prints the culprits. An empty string means that everything matches. At level 2 with
// mac and code both false, for instance, imgWin32 and lblWin32 must show while imgMac, lblMac and
// mmoCodeWindow must not.
QString Mismatches(TForm1 *form, int level, bool mac, bool code)
{
    QStringList wrong;
    for (const Expectation &e : Expectations()) {
        auto *c = TControl::FromWidget(form->findChild<QWidget *>(e.name));
        // A name that yields no control counts as wrong even where the rule expects it hidden, so
        // a renamed control cannot pass unnoticed.
        if (!c || c->Visible() != e.visible(level, mac, code))
            wrong << e.name;
    }
    return wrong.join(QLatin1Char(' '));
}

// A view that shows the zoom demonstration inside the offscreen window.
constexpr QPoint kZoomView(-1650, -20);
} // namespace

// Each test makes its own FormFixture and relies on it to start at level 0 with ShowMacVariant and
// CodeWindowWanted false. Those values live outside the form, and rows of the same test change
// them one after another.
class TestZoom : public QObject {
    Q_OBJECT
private slots:
    void levelListsInOrder();
    void walk_data();
    void walk();
    void noChangeAtTheEnds();
    void signAndResetClicks_data();
    void signAndResetClicks();
    void editorReturnsWithLevel2();
    void editorKeepsTypedText();
    void editorLook();
};

void TestZoom::levelListsInOrder()
{
    FormFixture f;
    QVERIFY(LevelControls[0].isEmpty());
    QStringList one, two;
    for (TLabel *l : LevelControls[1])
        one << l->Name();
    for (TLabel *l : LevelControls[2])
        two << l->Name();
    QCOMPARE(one, QStringList({"lblMed1", "lblMed2", "lblMed3", "lblMed4", "lblMed5", "lblMed6"}));
    // The comparison covers order as well as content. Both platform labels belong to this list
    // although only one may show at a time, so showing the whole list is not enough to reach a
    // correct level 2.
    QCOMPARE(two,
             QStringList({"lblWin32", "lblMac", "lblScanner", "lblOptions", "lblExpose",
                          "lblMethod1", "lblMethod2", "lblMethod3", "lblMethod4", "lblMethod5",
                          "lblProc", "lblProc1", "lblProc2", "lblProc3", "lblFunc", "lblFunc1"}));
    QCOMPARE(ClassPictures[0], f.form->imgClassSmall);
    QCOMPARE(ClassPictures[1], f.form->imgClassMed);
    QCOMPARE(ClassPictures[2], f.form->imgClassLarge);
    // Setting a list replaces it with exactly the labels given.
    f.form->SetLevelControls(1, {f.form->lblMed3});
    QCOMPARE(LevelControls[1], QList<TLabel *>{f.form->lblMed3});
    // Must empty all three lists, including the one just replaced by hand.
    Unit1::Finalize();
    for (const auto &list : LevelControls)
        QVERIFY(list.isEmpty());
}

void TestZoom::walk_data()
{
    QTest::addColumn<bool>("mac");
    QTest::addColumn<bool>("code");
    QTest::newRow("Win32, no editor") << false << false;
    QTest::newRow("Win32, editor") << false << true;
    QTest::newRow("Mac, no editor") << true << false;
    QTest::newRow("Mac, editor") << true << true;
}

void TestZoom::walk()
{
    QFETCH(bool, mac);
    QFETCH(bool, code);
    FormFixture f;
    // Checked before the choices are set, so a failure here points to the form's start state and
    // not to a click.
    QCOMPARE(Mismatches(f.form, 0, false, false), QString());
    // Set directly, without a click on a sign or on "Reset;", so the buttons alone have to apply
    // both choices on reaching level 2.
    ShowMacVariant = mac;
    CodeWindowWanted = code;
    // The third and sixth clicks push against the ends: the level runs 1, 2, 2, 1, 0, 0.
    const struct {
        TButton *button;
        int level;
    } steps[] = {{f.form->Button1, 1}, {f.form->Button1, 2}, {f.form->Button1, 2},
                 {f.form->Button2, 1}, {f.form->Button2, 0}, {f.form->Button2, 0}};
    int i = 0;
    for (const auto &s : steps) {
        QTest::mouseClick(s.button, Qt::LeftButton);
        QCOMPARE(ZoomLevel, s.level);
        QVERIFY2(
            Mismatches(f.form, s.level, mac, code).isEmpty(),
            qPrintable(
                QStringLiteral("step %1: %2").arg(i).arg(Mismatches(f.form, s.level, mac, code))));
        ++i;
    }
}

void TestZoom::noChangeAtTheEnds()
{
    FormFixture f;
    // Mark a control by hand: a click that re-applied the level would put it right again.
    f.form->imgClassLarge->Show();
    f.form->Button2Click(f.form->Button2);
    QCOMPARE(ZoomLevel, 0);
    QVERIFY(f.form->imgClassLarge->Visible());
    // Takes the mark away again, so that the climb starts from a proper level 0.
    f.form->imgClassLarge->Hide();

    f.form->Button1Click(f.form->Button1);
    f.form->Button1Click(f.form->Button1);
    QCOMPARE(ZoomLevel, 2);
    CodeWindowWanted = true; // wanted, but not applied: the editor keeps its state
    f.form->imgClassSmall->Show();
    f.form->Button1Click(f.form->Button1);
    QCOMPARE(ZoomLevel, 2);
    QVERIFY(f.form->imgClassSmall->Visible());
    QVERIFY(!f.form->mmoCodeWindow->Visible());
}

// Each s flips mac and each r flips code, so an odd number of clicks gives true and the order does
// not matter. "srs" has two s and one r, which leaves mac false and code true.
void TestZoom::signAndResetClicks_data()
{
    QTest::addColumn<QString>("clicks"); // s = the visible sign, r = "Reset;"
    QTest::addColumn<bool>("mac");
    QTest::addColumn<bool>("code");
    QTest::newRow("none") << "" << false << false;
    QTest::newRow("sign") << "s" << true << false;
    QTest::newRow("sign twice") << "ss" << false << false;
    QTest::newRow("reset") << "r" << false << true;
    QTest::newRow("reset twice") << "rr" << false << false;
    QTest::newRow("sign then reset") << "sr" << true << true;
    QTest::newRow("reset then sign") << "rs" << true << true;
    QTest::newRow("sign, reset, sign") << "srs" << false << true;
}

void TestZoom::signAndResetClicks()
{
    QFETCH(QString, clicks);
    QFETCH(bool, mac);
    QFETCH(bool, code);
    FormFixture f;
    f.SetOffset(kZoomView);
    PointerDriver d(f);
    d.MoveTo({1700, 228});
    d.Click();
    d.Click();
    QCOMPARE(ZoomLevel, 2);
    // Any character other than s clicks "Reset;".
    for (QChar c : clicks) {
        // The two signs share one place; whichever is shown takes the click.
        d.MoveTo(c == 's' ? QPoint(2017, 247) : QPoint(2130, 425));
        d.Click();
    }
    QCOMPARE(ShowMacVariant, mac);
    QCOMPARE(CodeWindowWanted, code);
    QCOMPARE(Mismatches(f.form, 2, mac, code), QString());
    QCOMPARE(f.form->lblMac->Visible() ? f.form->lblMac->Caption() : f.form->lblWin32->Caption(),
             mac ? QStringLiteral("DoLaunchProgram;") : QStringLiteral("DoShellExecute;"));
    // A trip to level 1 and back keeps both choices.
    f.form->Button2Click(nullptr);
    // Neither choice may show at level 1; the same check at level 2 below then proves they were
    // remembered.
    QCOMPARE(Mismatches(f.form, 1, mac, code), QString());
    f.form->Button1Click(nullptr);
    QCOMPARE(Mismatches(f.form, 2, mac, code), QString());
}

void TestZoom::editorReturnsWithLevel2()
{
    FormFixture f;
    f.form->Button1Click(nullptr);
    // Below level 2 the signs and "Reset;" are hidden, so they cannot be clicked at all.
    QVERIFY(!f.form->imgWin32->Visible() && !f.form->imgMac->Visible());
    QVERIFY(!f.form->lblMethod5->Visible());
    f.form->Button1Click(nullptr);
    // The editor has to appear at once, as no zoom step follows before the check.
    f.form->lblMethod5Click(nullptr);
    QVERIFY(f.form->mmoCodeWindow->Visible());
    f.form->Button2Click(nullptr);
    QVERIFY(!f.form->mmoCodeWindow->Visible());
    f.form->Button1Click(nullptr);
    QVERIFY(f.form->mmoCodeWindow->Visible());
}

void TestZoom::editorKeepsTypedText()
{
    FormFixture f;
    f.form->Button1Click(nullptr);
    f.form->Button1Click(nullptr);
    f.form->lblMethod5Click(nullptr);
    auto *editor = f.form->mmoCodeWindow;
    QCOMPARE(editor->Lines(), QStringList({"procedure Reset;", "begin", "  FOptions := [];",
                                           "  FScanner.Reset;", "end;"}));
    editor->setCursorPosition(1, 5);
    editor->setFocus();
    QTest::keyClick(editor, Qt::Key_Return);
    QTest::keyClicks(editor, "  Clear;");
    // The first click hides the editor and the next shows it again. The text must survive both:
    // the five original lines plus the typed one make six.
    f.form->lblMethod5Click(nullptr);
    QVERIFY(!editor->Visible());
    f.form->lblMethod5Click(nullptr);
    QCOMPARE(editor->Lines().at(2), QStringLiteral("  Clear;"));
    QCOMPARE(editor->Lines().size(), 6);
}

// The font check turns points into pixels as points * dpi / 72 and rounds: 9.75 points at 96 dpi
// give 13, while 9 points would give 12 and fail.
void TestZoom::editorLook()
{
    FormFixture f;
    auto *editor = f.form->mmoCodeWindow;
    auto *lexer = qobject_cast<TSynFreePascalSyn *>(editor->lexer());
    // The cast gives null for a missing lexer or one of another class, and stopping here keeps the
    // calls below from using it.
    QVERIFY(lexer);
    QCOMPARE(lexer, f.form->SynFreePascalSyn1);
    QCOMPARE(lexer->color(QsciLexerPascal::Identifier), QColor(0, 0, 255));
    QCOMPARE(lexer->color(QsciLexerPascal::Keyword), QColor(0, 0, 128));
    QCOMPARE(lexer->color(QsciLexerPascal::Operator), QColor(255, 0, 0));
    QCOMPARE(editor->marginWidth(0) + editor->marginWidth(1) + editor->marginWidth(2), 10);
    // With the sum of the three margins also 10, this leaves nothing for margins 0 and 1.
    QCOMPARE(editor->marginWidth(2), 10);
    QCOMPARE(editor->viewport()->cursor().shape(), Qt::IBeamCursor);
    // Scintilla works in points: the code must come out at the 13 pixels of the labels.
    for (int style : {int(QsciLexerPascal::Default), int(QsciLexerPascal::Identifier),
                      int(QsciLexerPascal::Keyword)})
        QCOMPARE(qRound(lexer->font(style).pointSizeF() * editor->logicalDpiY() / 72.0), 13);
    QVERIFY(!editor->isReadOnly());
}

// Supplies the main function and the application object that widgets need before they are created.
QTEST_MAIN(TestZoom)
#include "tst_zoom.moc"
