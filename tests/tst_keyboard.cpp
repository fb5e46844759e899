// The program without a mouse: the arrow keys pan, Ctrl+Tab leaves the text boxes, Enter
// presses the focused button. Keys go through the window to whatever has the focus, as a
// keyboard's do.
#include "formfixture.h"

#include <QKeyEvent>

namespace {
// The far bounds of the offset: at these, PanRight and PanDown refuse to move.
QPoint FarEnd(const TForm1 *form)
{
    return {BaseView->Width() - (form->pnlWorkspace->Width() - EdgeStep),
            BaseView->Height() - (form->pnlWorkspace->Height() - EdgeStep)};
}

QPoint MarkerPlace(const TForm1 *form) { return {form->bvlViewer->Left(), form->bvlViewer->Top()}; }

QPoint ExpectedMarker(const TForm1 *form, QPoint offset)
{
    return MarkerFromOffset(offset, form->pnlMiniMap->size(), form->pnlWorkspace->size());
}

void Type(FormFixture &f, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QTest::keyClick(f.form->windowHandle(), key, mods);
}

bool Focus(QWidget *w)
{
    w->setFocus(Qt::TabFocusReason);
    return QApplication::focusWidget() == w;
}
} // namespace

class TestKeyboard : public QObject {
    Q_OBJECT
private slots:
    void arrowsPan_data();
    void arrowsPan();
    void autoRepeatSteps();
    void noArrowPanningInTextBoxes_data();
    void noArrowPanningInTextBoxes();
    void ctrlTabLeavesTextBoxes_data();
    void ctrlTabLeavesTextBoxes();
    void enterPressesFocusedButton_data();
    void enterPressesFocusedButton();
};

void TestKeyboard::arrowsPan_data()
{
    // Offsets count from the start corner, or from the far end where `far` says so on an axis.
    QTest::addColumn<int>("key");
    QTest::addColumn<QPoint>("from");
    QTest::addColumn<QPoint>("to");
    QTest::addColumn<bool>("farX");
    QTest::addColumn<bool>("farY");
    QTest::newRow("left steps") << int(Qt::Key_Left) << QPoint(-30, -10) << QPoint(-10, -10)
                                << false << false;
    QTest::newRow("left stops at the start")
        << int(Qt::Key_Left) << QPoint(-10, -10) << QPoint(-10, -10) << false << false;
    QTest::newRow("left never uncovers the edge")
        << int(Qt::Key_Left) << QPoint(-20, -10) << QPoint(-20, -10) << false << false;
    QTest::newRow("up steps") << int(Qt::Key_Up) << QPoint(-10, -50) << QPoint(-10, -30) << false
                              << false;
    QTest::newRow("up stops at the start")
        << int(Qt::Key_Up) << QPoint(-10, -10) << QPoint(-10, -10) << false << false;
    QTest::newRow("right steps") << int(Qt::Key_Right) << QPoint(-10, -10) << QPoint(-30, -10)
                                 << false << false;
    QTest::newRow("right stops at the far end")
        << int(Qt::Key_Right) << QPoint(0, -10) << QPoint(0, -10) << true << false;
    QTest::newRow("right steps one short of the far end")
        << int(Qt::Key_Right) << QPoint(1, -10) << QPoint(-19, -10) << true << false;
    QTest::newRow("down steps") << int(Qt::Key_Down) << QPoint(-10, -10) << QPoint(-10, -30)
                                << false << false;
    QTest::newRow("down stops at the far end")
        << int(Qt::Key_Down) << QPoint(-10, 0) << QPoint(-10, 0) << false << true;
    QTest::newRow("down steps one short of the far end")
        << int(Qt::Key_Down) << QPoint(-10, 1) << QPoint(-10, -19) << false << true;
}

void TestKeyboard::arrowsPan()
{
    QFETCH(int, key);
    QFETCH(QPoint, from);
    QFETCH(QPoint, to);
    QFETCH(bool, farX);
    QFETCH(bool, farY);
    FormFixture f;
    QVERIFY(QTest::qWaitForWindowActive(f.form));
    const QPoint far = FarEnd(f.form);
    const QPoint base(farX ? far.x() : 0, farY ? far.y() : 0);
    f.SetOffset(base + from);
    // The form, and the zoom buttons, which Tab reaches: the controls that hear Esc and can
    // hold the keyboard.
    for (QWidget *w : {static_cast<QWidget *>(f.form), static_cast<QWidget *>(f.form->Button1),
                       static_cast<QWidget *>(f.form->Button2)}) {
        // Focus first: a focused control is brought into view.
        QVERIFY(Focus(w));
        f.SetOffset(base + from);
        Type(f, Qt::Key(key));
        QCOMPARE(f.Offset(), base + to);
        QCOMPARE(MarkerPlace(f.form), ExpectedMarker(f.form, base + to));
        QCOMPARE(ZoomLevel, 0);
    }
}

void TestKeyboard::autoRepeatSteps()
{
    FormFixture f;
    QVERIFY(QTest::qWaitForWindowActive(f.form));
    // A held key: one press, then repeats, each a step.
    for (bool repeat : {false, true, true}) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier, QString(), repeat);
        QApplication::sendEvent(f.form, &press);
    }
    QCOMPARE(f.Offset(), QPoint(-70, -10));
}

void TestKeyboard::noArrowPanningInTextBoxes_data()
{
    QTest::addColumn<QString>("box");
    QTest::newRow("description box") << "mmoComments";
    QTest::newRow("code editor") << "mmoCodeWindow";
}

void TestKeyboard::noArrowPanningInTextBoxes()
{
    QFETCH(QString, box);
    FormFixture f;
    QVERIFY(QTest::qWaitForWindowActive(f.form));
    ZoomLevel = 2;
    f.form->ApplyZoomLevel(2);
    f.form->lblMethod5Click(nullptr);
    f.form->ShowClassHighlight();
    QVERIFY(Focus(f.form->findChild<QWidget *>(box)));
    f.SetOffset({-30, -30});
    for (Qt::Key key : {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down})
        Type(f, key);
    QCOMPARE(f.Offset(), QPoint(-30, -30));
    QCOMPARE(QApplication::focusWidget()->objectName(), box);
}

void TestKeyboard::ctrlTabLeavesTextBoxes_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<bool>("backwards");
    QTest::addColumn<QString>("to");
    // The tab order as the controls lie on screen: TIterator, its description box, the zoom
    // buttons, the platform sign, "Reset;", the code editor, the interfaced class.
    QTest::newRow("editor forwards") << "mmoCodeWindow" << false << "imgClassDisconnected";
    QTest::newRow("description forwards") << "mmoComments" << false << "Button1";
    QTest::newRow("description backwards") << "mmoComments" << true << "imgClassGlowYellow";
    QTest::newRow("editor backwards") << "mmoCodeWindow" << true << "lblMethod5";
}

void TestKeyboard::ctrlTabLeavesTextBoxes()
{
    QFETCH(QString, from);
    QFETCH(bool, backwards);
    QFETCH(QString, to);
    FormFixture f;
    QVERIFY(QTest::qWaitForWindowActive(f.form));
    ZoomLevel = 2;
    f.form->ApplyZoomLevel(2);
    f.form->lblMethod5Click(nullptr);
    f.form->ShowClassHighlight();
    auto *box = f.form->findChild<QWidget *>(from);
    QVERIFY(Focus(box));
    // Tab itself stays text, as the boxes' own bindings have it.
    Type(f, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), box);
    if (backwards)
        Type(f, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    else
        Type(f, Qt::Key_Tab, Qt::ControlModifier);
    QVERIFY(QApplication::focusWidget());
    QCOMPARE(QApplication::focusWidget()->objectName(), to);
}

void TestKeyboard::enterPressesFocusedButton_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::newRow("zoom in, Enter") << "Button1" << int(Qt::Key_Return) << 0 << 1;
    QTest::newRow("zoom in, keypad Enter") << "Button1" << int(Qt::Key_Enter) << 1 << 2;
    QTest::newRow("zoom out, Enter") << "Button2" << int(Qt::Key_Return) << 2 << 1;
    QTest::newRow("zoom out, keypad Enter") << "Button2" << int(Qt::Key_Enter) << 1 << 0;
}

void TestKeyboard::enterPressesFocusedButton()
{
    QFETCH(QString, button);
    QFETCH(int, key);
    QFETCH(int, from);
    QFETCH(int, to);
    FormFixture f;
    QVERIFY(QTest::qWaitForWindowActive(f.form));
    ZoomLevel = from;
    f.form->ApplyZoomLevel(from);
    QVERIFY(Focus(f.form->findChild<QWidget *>(button)));
    const Qt::KeyboardModifiers mods =
        key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::KeyboardModifiers();
    Type(f, Qt::Key(key), mods);
    QCOMPARE(ZoomLevel, to);
    QVERIFY(ClassPictures[size_t(to)]->Visible());
}

QTEST_MAIN(TestKeyboard)
#include "tst_keyboard.moc"
