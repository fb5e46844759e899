// The program without a mouse: the arrow keys pan, Tab passes the description box and Ctrl+Tab
// leaves the code editor, Enter presses the focused button. Keys go through the window to
// whatever has the focus, as a keyboard's do.
#include "formfixture.h"

#include <QAccessible>
#include <QKeyEvent>
#include <algorithm>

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
// The top zoom level with the code editor open, as "Reset;" leaves it.
void OpenTopLevelWithEditor(TForm1 *form)
{
    ZoomLevel = 2;
    form->ApplyZoomLevel(2);
    form->lblMethod5Click(nullptr);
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
    void everyFeatureFromTheKeyboard_data();
    void everyFeatureFromTheKeyboard();
    void tabReachesEveryControl();
    void focusFollowsIntoView_data();
    void focusFollowsIntoView();
    void focusAfterHiding_data();
    void focusAfterHiding();
    void startsWithTheWindowFocused();
    void windowSwitchKeepsTheView_data();
    void windowSwitchKeepsTheView();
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
    OpenTopLevelWithEditor(f.form);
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
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("to");
    // The tab order as the controls lie on screen: TIterator, its description box, the zoom
    // buttons, the platform sign, "Reset;", the code editor, the interfaced class.
    const int ctrl = Qt::ControlModifier, shift = Qt::ShiftModifier, none = Qt::NoModifier;
    // Tab is text in the code editor alone; Ctrl+Tab leaves it.
    QTest::newRow("editor, Tab is text")
        << "mmoCodeWindow" << int(Qt::Key_Tab) << none << "mmoCodeWindow";
    QTest::newRow("editor forwards")
        << "mmoCodeWindow" << int(Qt::Key_Tab) << ctrl << "imgClassDisconnected";
    QTest::newRow("editor backwards")
        << "mmoCodeWindow" << int(Qt::Key_Backtab) << (ctrl | shift) << "lblMethod5";
    // The description box is an ordinary memo: Tab moves on, and so does Ctrl+Tab.
    QTest::newRow("description, Tab") << "mmoComments" << int(Qt::Key_Tab) << none << "Button1";
    QTest::newRow("description, Shift+Tab")
        << "mmoComments" << int(Qt::Key_Backtab) << shift << "imgClassGlowYellow";
    QTest::newRow("description forwards") << "mmoComments" << int(Qt::Key_Tab) << ctrl << "Button1";
    QTest::newRow("description backwards")
        << "mmoComments" << int(Qt::Key_Backtab) << (ctrl | shift) << "imgClassGlowYellow";
}

void TestKeyboard::ctrlTabLeavesTextBoxes()
{
    QFETCH(QString, from);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, to);
    FormFixture f;
    QVERIFY(QTest::qWaitForWindowActive(f.form));
    OpenTopLevelWithEditor(f.form);
    f.form->ShowClassHighlight();
    auto *box = f.form->findChild<QWidget *>(from);
    QVERIFY(Focus(box));
    const QString description = f.form->mmoComments->toPlainText();
    Type(f, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QVERIFY(QApplication::focusWidget());
    QCOMPARE(QApplication::focusWidget()->objectName(), to);
    // Leaving typed nothing into the description.
    QCOMPARE(f.form->mmoComments->toPlainText(), description);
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

namespace {
// What each feature ends in, the same whether the mouse or the keyboard got it there.
enum class EndState {
    ZoomedIn,
    MacShown,
    Win32Shown,
    EditorOpen,
    Lit,
    Pinned,
    Connected,
    ViewAScreenRight,
    ViewAtFarEnd
};

bool Reached(FormFixture &f, EndState s)
{
    TForm1 *form = f.form;
    const bool lit = form->imgClassGlowYellow->Visible() && form->mmoComments->Visible()
                     && !form->imgClassNoGlowYellow->Visible();
    switch (s) {
    case EndState::ZoomedIn: return ZoomLevel == 1 && form->imgClassMed->Visible();
    case EndState::MacShown:
        return ShowMacVariant && form->imgMac->Visible() && !form->imgWin32->Visible()
               && form->lblMac->Visible();
    case EndState::Win32Shown:
        return !ShowMacVariant && form->imgWin32->Visible() && form->lblWin32->Visible();
    case EndState::EditorOpen: return CodeWindowWanted && form->mmoCodeWindow->Visible();
    case EndState::Lit: return lit && !KeepClassDetails;
    case EndState::Pinned: return lit && KeepClassDetails;
    case EndState::Connected: {
        const TImage *cls = form->imgClassDisconnected, *box = form->imgContainerEmpty;
        // Strictly inside, as the drop test has it.
        return form->imgContainerFull->Visible() && !form->imgContainerEmpty->Visible()
               && !DraggingClass && cls->Visible() && cls->Left() > box->Left()
               && cls->Left() + cls->Width() < box->Left() + box->Width() && cls->Top() > box->Top()
               && cls->Top() + cls->Height() < box->Top() + box->Height();
    }
    case EndState::ViewAScreenRight:
        return f.Offset() == QPoint(-10 - BaseView->ClientWidth(), -10);
    case EndState::ViewAtFarEnd: return f.Offset() == form->PanBounds().topLeft();
    }
    return false;
}
} // namespace

void TestKeyboard::everyFeatureFromTheKeyboard_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("end");
    QTest::addColumn<QString>("focusAfter");
    QTest::newRow("zoom in, Space")
        << 0 << "Button1" << int(Qt::Key_Space) << int(EndState::ZoomedIn) << "Button1";
    QTest::newRow("Win32 badge, Space")
        << 2 << "imgWin32" << int(Qt::Key_Space) << int(EndState::MacShown) << "imgMac";
    QTest::newRow("Win32 badge, Enter")
        << 2 << "imgWin32" << int(Qt::Key_Return) << int(EndState::MacShown) << "imgMac";
    QTest::newRow("Reset;, Space")
        << 2 << "lblMethod5" << int(Qt::Key_Space) << int(EndState::EditorOpen) << "lblMethod5";
    QTest::newRow("Reset;, Enter")
        << 2 << "lblMethod5" << int(Qt::Key_Return) << int(EndState::EditorOpen) << "lblMethod5";
    // The focus lights TIterator as the pointer does; the key pins it as the click does.
    QTest::newRow("TIterator, focus")
        << 0 << "imgClassNoGlowYellow" << 0 << int(EndState::Lit) << "imgClassGlowYellow";
    QTest::newRow("TIterator, Space") << 0 << "imgClassNoGlowYellow" << int(Qt::Key_Space)
                                      << int(EndState::Pinned) << "imgClassGlowYellow";
    QTest::newRow("TIterator, Enter") << 0 << "imgClassNoGlowYellow" << int(Qt::Key_Return)
                                      << int(EndState::Pinned) << "imgClassGlowYellow";
    QTest::newRow("interfaced class, Space") << 0 << "imgClassDisconnected" << int(Qt::Key_Space)
                                             << int(EndState::Connected) << "imgClassDisconnected";
    QTest::newRow("minimap, Right") << 0 << "imgMinimap" << int(Qt::Key_Right)
                                    << int(EndState::ViewAScreenRight) << "imgMinimap";
    QTest::newRow("minimap, End") << 0 << "imgMinimap" << int(Qt::Key_End)
                                  << int(EndState::ViewAtFarEnd) << "imgMinimap";
}

void TestKeyboard::everyFeatureFromTheKeyboard()
{
    QFETCH(int, level);
    QFETCH(QString, control);
    QFETCH(int, key);
    QFETCH(int, end);
    QFETCH(QString, focusAfter);
    FormFixture f;
    QVERIFY(QTest::qWaitForWindowActive(f.form));
    ZoomLevel = level;
    f.form->ApplyZoomLevel(level);
    // The pointer rests elsewhere: only the keyboard acts.
    f.pointer = f.form->mapToGlobal(QPoint(600, 300));
    auto *w = f.form->findChild<QWidget *>(control);
    QVERIFY(w);
    QVERIFY(Focus(w) || QApplication::focusWidget()->objectName() == focusAfter);
    if (key != 0)
        Type(f, Qt::Key(key));
    QVERIFY2(Reached(f, EndState(end)), qPrintable(control));
    QVERIFY(QApplication::focusWidget());
    QCOMPARE(QApplication::focusWidget()->objectName(), focusAfter);
    // And Esc still quits from there.
    Type(f, Qt::Key_Escape);
    QVERIFY(Application->Terminated());
}

void TestKeyboard::tabReachesEveryControl()
{
    FormFixture f;
    QVERIFY(QTest::qWaitForWindowActive(f.form));
    OpenTopLevelWithEditor(f.form);
    QStringList reached;
    for (int i = 0; i < 12; ++i) {
        // Tab is text in the code editor alone: Ctrl+Tab leaves it. Plain Tab passes the
        // description box, as it passes any other control.
        const bool editor =
            TControl::ControlOf(QApplication::focusWidget())->Widget() == f.form->mmoCodeWindow;
        Type(f, Qt::Key_Tab, editor ? Qt::ControlModifier : Qt::NoModifier);
        QWidget *w = QApplication::focusWidget();
        QVERIFY(w);
        const QString name = TControl::ControlOf(w)->Name();
        if (reached.contains(name))
            break;
        reached << name;
        // Each of the workspace is brought on screen as it gets the focus.
        const QRect r(w->mapTo(f.form->pnlBase, QPoint(0, 0)), w->size());
        QVERIFY2(!f.form->pnlWorkspace->isAncestorOf(w) || f.form->pnlBase->rect().contains(r),
                 qPrintable(name));
    }
    // In reading order; the description box shows only while TIterator is lit, and Tab
    // leaving the class for anything but its box puts the highlight out.
    const QStringList order = {
        "imgClassGlowYellow", "mmoComments", "Button1",       "Button2",
        "imgWin32",           "lblMethod5",  "mmoCodeWindow", "imgClassDisconnected",
        "imgMinimap"};
    QCOMPARE(reached, order);
}

void TestKeyboard::focusFollowsIntoView_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QPoint>("from");
    for (const char *name : {"imgClassNoGlowYellow", "Button1", "imgWin32", "lblMethod5",
                             "mmoCodeWindow", "imgClassDisconnected"}) {
        QTest::addRow("%s from the start", name) << name << QPoint(-10, -10);
        QTest::addRow("%s from the far corner", name) << name << QPoint(-1890, -1150);
        QTest::addRow("%s from beyond a jump", name) << name << QPoint(404, 264);
    }
}

void TestKeyboard::focusFollowsIntoView()
{
    QFETCH(QString, control);
    QFETCH(QPoint, from);
    FormFixture f;
    QVERIFY(QTest::qWaitForWindowActive(f.form));
    ZoomLevel = 2;
    f.form->ApplyZoomLevel(2);
    CodeWindowWanted = true;
    f.form->UpdateCodeWindow();
    f.SetOffset(from);
    f.form->SyncMinimapMarker();
    auto *w = f.form->findChild<QWidget *>(control);
    QVERIFY(Focus(w) || control == "imgClassNoGlowYellow");
    w = QApplication::focusWidget();
    const QRect view = f.form->pnlBase->rect();
    const QRect r(w->mapTo(f.form->pnlBase, QPoint(0, 0)), w->size());
    QVERIFY2(view.contains(r),
             qPrintable(QStringLiteral("%1 at %2,%3").arg(control).arg(r.x()).arg(r.y())));
    QVERIFY(!r.intersects(f.form->pnlMiniMap->geometry()));
    // Within the bounds of edge panning, unless it was already beyond them and the control
    // showed without a move on that axis.
    const QRect bounds = f.form->PanBounds();
    const QPoint at = f.Offset();
    QVERIFY(at == from
            || (at.x() >= std::min(bounds.left(), from.x())
                && at.x() <= std::max(bounds.right(), from.x())));
    QVERIFY(at.y() >= std::min(bounds.top(), from.y())
            && at.y() <= std::max(bounds.bottom(), from.y()));
    // The marker follows.
    QCOMPARE(MarkerPlace(f.form), ExpectedMarker(f.form, at));
}

void TestKeyboard::focusAfterHiding_data()
{
    QTest::addColumn<QString>("focused");
    QTest::addColumn<QString>("actor");
    QTest::addColumn<bool>("byPointer");
    // The control that hid the focused box takes the focus, by key, by a screen reader's
    // press and by the pointer alike.
    QTest::newRow("editor, zoom out pressed") << "mmoCodeWindow"
                                              << "Button2" << false;
    QTest::newRow("editor, Reset; pressed") << "mmoCodeWindow"
                                            << "lblMethod5" << false;
    QTest::newRow("editor, Reset; clicked") << "mmoCodeWindow"
                                            << "lblMethod5" << true;
}

void TestKeyboard::focusAfterHiding()
{
    QFETCH(QString, focused);
    QFETCH(QString, actor);
    QFETCH(bool, byPointer);
    FormFixture f;
    QVERIFY(QTest::qWaitForWindowActive(f.form));
    OpenTopLevelWithEditor(f.form);
    auto *box = f.form->findChild<QWidget *>(focused);
    auto *by = f.form->findChild<QWidget *>(actor);
    QVERIFY(Focus(box));
    if (byPointer) {
        PointerDriver d(f);
        d.MoveToWindow(by->mapTo(f.form, by->rect().center()));
        d.Click();
    } else {
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(by);
        iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    }
    QVERIFY(!box->isVisible());
    QCOMPARE(QApplication::focusWidget(), by);
}

void TestKeyboard::startsWithTheWindowFocused()
{
    FormFixture f;
    QVERIFY(QTest::qWaitForWindowActive(f.form));
    // Nothing lit or scrolled by a focus the user did not move.
    QCOMPARE(QApplication::focusWidget(), f.form);
    QVERIFY(!f.form->imgClassGlowYellow->Visible());
    QCOMPARE(f.Offset(), QPoint(-10, -10));
}

void TestKeyboard::windowSwitchKeepsTheView_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("reason");
    QTest::addColumn<bool>("ring");
    // The ring shows once the keyboard moved the focus, and a window switch keeps it as it was.
    QTest::newRow("zoom button, by Tab") << "Button1" << int(Qt::TabFocusReason) << true;
    QTest::newRow("zoom button, by a click") << "Button1" << int(Qt::MouseFocusReason) << false;
    QTest::newRow("code editor, by Shift+Tab")
        << "mmoCodeWindow" << int(Qt::BacktabFocusReason) << true;
    QTest::newRow("code editor, by a click")
        << "mmoCodeWindow" << int(Qt::MouseFocusReason) << false;
}

// The user focused a control, panned it out of view, switched to another window and back: the
// focus comes back to the control, the view stays where the user left it.
void TestKeyboard::windowSwitchKeepsTheView()
{
    QFETCH(QString, control);
    QFETCH(int, reason);
    QFETCH(bool, ring);
    FormFixture f;
    QVERIFY(QTest::qWaitForWindowActive(f.form));
    OpenTopLevelWithEditor(f.form);
    auto *w = f.form->findChild<QWidget *>(control);
    w->setFocus(Qt::FocusReason(reason));
    QCOMPARE(QApplication::focusWidget(), w);
    auto *focusRing = f.form->findChild<TFocusRing *>();
    QVERIFY(focusRing);
    QCOMPARE(focusRing->Target() == w, ring);
    // Far from the control, within the pan bounds.
    f.SetOffset(FarEnd(f.form));
    f.form->SyncMinimapMarker();
    const QPoint panned = f.Offset();
    QWidget other;
    other.setGeometry(50, 50, 200, 100);
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    QVERIFY(QApplication::focusWidget() != w);
    f.form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f.form));
    QCOMPARE(QApplication::focusWidget(), w);
    QCOMPARE(f.Offset(), panned);
    QCOMPARE(MarkerPlace(f.form), ExpectedMarker(f.form, panned));
    QCOMPARE(focusRing->Target() == w, ring);
}

QTEST_MAIN(TestKeyboard)
#include "tst_keyboard.moc"
