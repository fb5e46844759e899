// The window, its start-up state, Esc, and edge panning.
#include "formfixture.h"
#include "wakerules.h"

#include <QClipboard>
#include <QMimeData>
#include <QScreen>

Q_DECLARE_METATYPE(std::optional<QPoint>)

class TestShell : public QObject {
    Q_OBJECT
private slots:
    void startState();
    void escEndsOnlyFromBoundControls_data();
    void escEndsOnlyFromBoundControls();
    void focusAtStartTakesEsc();
    void tabFollowsTabOrder();
    void workspaceClickDoesNothing();
    void hiddenControlGivesFocusToForm_data();
    void hiddenControlGivesFocusToForm();
    void closedEditorsGiveEscBack_data();
    void closedEditorsGiveEscBack();
    void pasteOfNothingKeepsText_data();
    void pasteOfNothingKeepsText();
    void darkDesktopSchemeChangesNothing();
    void panTick_data();
    void panTick();
    void reachableRange();
    void markerFollowsEveryTick();
    void hiddenWindowDoesNotPan_data();
    void hiddenWindowDoesNotPan();
};

void TestShell::startState()
{
    FormFixture f;
    QCOMPARE(f.Offset(), QPoint(-10, -10));
    QCOMPARE(f.form->BorderStyle(), bsNone);
    QVERIFY(f.form->windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(f.form->WindowState(), wsMaximized);
    QCOMPARE(f.form->geometry(), QGuiApplication::primaryScreen()->geometry());
    QCOMPARE(BaseView, static_cast<TControl *>(f.form->pnlBase));
    QCOMPARE(Application->Title(), QStringLiteral("Quillmere"));
    // The viewport fills the window above the 14-row status strip.
    QCOMPARE(f.form->pnlBase->geometry(), QRect(0, 0, f.form->width(), f.form->height() - 14));
    QCOMPARE(f.form->lblMsg->geometry(), QRect(0, f.form->height() - 14, f.form->width(), 14));
    QVERIFY(f.form->tmrPan->Enabled());
    QCOMPARE(f.form->tmrPan->Interval(), 1);
    QVERIFY(f.form->pnlWorkspace->testAttribute(Qt::WA_OpaquePaintEvent));
}

void TestShell::escEndsOnlyFromBoundControls_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("ends");
    for (const char *name : {"Form1", "pnlWorkspace", "Button1", "Button2"}) {
        QTest::addRow("Esc on %s", name) << name << int(Qt::Key_Escape) << true;
        QTest::addRow("A on %s", name) << name << int(Qt::Key_A) << false;
        QTest::addRow("Enter on %s", name) << name << int(Qt::Key_Return) << false;
    }
    for (const char *name : {"mmoComments", "mmoCodeWindow", "pnlBase"})
        QTest::addRow("Esc on %s", name) << name << int(Qt::Key_Escape) << false;
}

void TestShell::escEndsOnlyFromBoundControls()
{
    QFETCH(QString, control);
    QFETCH(int, key);
    QFETCH(bool, ends);
    FormFixture f;
    f.form->mmoCodeWindow->Show();
    f.form->mmoComments->Show();
    auto *w = control == "Form1" ? f.form : f.form->findChild<QWidget *>(control);
    QVERIFY(w);
    QTest::keyClick(w, Qt::Key(key));
    QCOMPARE(Application->Terminated(), ends);
}

void TestShell::focusAtStartTakesEsc()
{
    FormFixture f;
    QVERIFY(QTest::qWaitForWindowActive(f.form));
    // The window itself: no control is focused (and so lit or scrolled to) before the user
    // moves the focus.
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(f.form));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QVERIFY(Application->Terminated());
}

void TestShell::tabFollowsTabOrder()
{
    FormFixture f;
    // Everything that takes focus on show: the top zoom level with its editor, and the
    // description.
    ZoomLevel = 2;
    CodeWindowWanted = true;
    f.form->ApplyZoomLevel(2);
    f.form->ShowClassHighlight();
    QList<QWidget *> stops;
    QWidget *w = f.form->mmoCodeWindow;
    do {
        if (TControl::FromWidget(w) && (w->focusPolicy() & Qt::TabFocus) && w->isVisible())
            stops << w;
        w = w->nextInFocusChain();
    } while (w != f.form->mmoCodeWindow);
    // As the controls lie on screen: the Iterators frame, the zoomed class's frame, the
    // container's, then the minimap, round to the start.
    const QList<QWidget *> expected{f.form->mmoCodeWindow, f.form->imgClassDisconnected,
                                    f.form->imgMinimap,    f.form->imgClassGlowYellow,
                                    f.form->mmoComments,   f.form->Button1,
                                    f.form->Button2,       f.form->imgWin32,
                                    f.form->lblMethod5};
    QCOMPARE(stops, expected);
}

void TestShell::workspaceClickDoesNothing()
{
    FormFixture f;
    const QPoint before = f.Offset();
    // Bare workspace, away from every control.
    const QPoint at = f.form->pnlWorkspace->mapFrom(f.form, QPoint(700, 100));
    QTest::mouseClick(f.form->pnlWorkspace, Qt::LeftButton, {}, at);
    QCOMPARE(f.Offset(), before);
    QVERIFY(!Application->Terminated());
}

// Any control that hides while it holds the keyboard focus hands it to its twin in the same
// place (the other look of TIterator, the other platform sign) when that shows, else to the
// form, whose key handler ends the program on Esc; a hidden control must take no keys.
void TestShell::hiddenControlGivesFocusToForm_data()
{
    QTest::addColumn<QString>("control");
    FormFixture f(false);
    for (QWidget *w : f.form->findChildren<QWidget *>()) {
        if (TControl::FromWidget(w) && !w->objectName().isEmpty())
            QTest::newRow(qPrintable(w->objectName())) << w->objectName();
    }
}

void TestShell::hiddenControlGivesFocusToForm()
{
    QFETCH(QString, control);
    FormFixture f;
    QVERIFY(QTest::qWaitForWindowActive(f.form));
    auto *w = f.form->findChild<QWidget *>(control);
    TControl *c = TControl::FromWidget(w);
    c->Show();
    w->setFocus(Qt::OtherFocusReason);
    QWidget *twin = c->FocusTwin ? c->FocusTwin->Widget() : nullptr;
    // The focus lights TIterator, whose lit look takes it.
    if (twin && QApplication::focusWidget() == twin) {
        std::swap(w, twin);
        c = TControl::FromWidget(w);
    }
    QCOMPARE(QApplication::focusWidget(), w);
    c->Hide();
    // A control with a twin in the same place hands it the focus, when the twin shows.
    QWidget *now = QApplication::focusWidget();
    QVERIFY(now == f.form
            || (twin && now != w && now->isVisible() && TControl::FromWidget(now)->FocusTwin));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A);
    QVERIFY(!Application->Terminated());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QVERIFY(Application->Terminated());
}

// The two text boxes, closed the way a user closes them: the code editor by "Reset;", the
// description box by releasing the pinned highlight and moving off the class.
void TestShell::closedEditorsGiveEscBack_data()
{
    QTest::addColumn<bool>("codeEditor");
    QTest::newRow("code editor") << true;
    QTest::newRow("description box") << false;
}

void TestShell::closedEditorsGiveEscBack()
{
    QFETCH(bool, codeEditor);
    FormFixture f;
    QVERIFY(QTest::qWaitForWindowActive(f.form));
    TForm1 *F = f.form;
    QWidget *box = codeEditor ? static_cast<QWidget *>(F->mmoCodeWindow) : F->mmoComments;
    const QString before = codeEditor ? F->mmoCodeWindow->text() : F->mmoComments->toPlainText();
    if (codeEditor) {
        F->Button1Click(F->Button1);
        F->Button1Click(F->Button1);
        F->lblMethod5Click(F->lblMethod5);
    } else {
        F->imgClassNoGlowYellowMouseEnter(F->imgClassNoGlowYellow);
        F->imgClassGlowYellowClick(F->imgClassGlowYellow);
    }
    QVERIFY(box->isVisible());
    box->setFocus(Qt::MouseFocusReason);
    if (codeEditor) {
        F->lblMethod5Click(F->lblMethod5);
    } else {
        F->imgClassGlowYellowClick(F->imgClassGlowYellow);
        F->imgClassGlowYellowMouseLeave(F->imgClassGlowYellow);
    }
    QVERIFY(!box->isVisible());
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("xyz"));
    const QString after = codeEditor ? F->mmoCodeWindow->text() : F->mmoComments->toPlainText();
    QCOMPARE(after, before);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QVERIFY(Application->Terminated());
}

// Ctrl+V with nothing usable on the clipboard (on Windows, a clipboard that was never filled
// offers no format at all) leaves the text as it was; Qt 6.4 read the first format without
// checking that there is one. Text on the clipboard is still pasted.
void TestShell::pasteOfNothingKeepsText_data()
{
    QTest::addColumn<bool>("codeEditor");
    QTest::addColumn<QString>("clipboardText"); // null: no format at all
    QTest::newRow("description box, no format") << false << QString();
    QTest::newRow("description box, text") << false << QStringLiteral("xyz");
    QTest::newRow("code editor, no format") << true << QString();
    QTest::newRow("code editor, text") << true << QStringLiteral("xyz");
}

void TestShell::pasteOfNothingKeepsText()
{
    QFETCH(bool, codeEditor);
    QFETCH(QString, clipboardText);
    FormFixture f;
    QVERIFY(QTest::qWaitForWindowActive(f.form));
    TForm1 *F = f.form;
    if (codeEditor) {
        F->Button1Click(F->Button1);
        F->Button1Click(F->Button1);
        F->lblMethod5Click(F->lblMethod5);
    } else {
        F->imgClassNoGlowYellowMouseEnter(F->imgClassNoGlowYellow);
        F->imgClassGlowYellowClick(F->imgClassGlowYellow);
    }
    QWidget *box = codeEditor ? static_cast<QWidget *>(F->mmoCodeWindow) : F->mmoComments;
    const auto text = [&] {
        return codeEditor ? F->mmoCodeWindow->text() : F->mmoComments->toPlainText();
    };
    QVERIFY(box->isVisible());
    box->setFocus(Qt::MouseFocusReason);
    const QString before = text();
    auto *data = new QMimeData;
    if (!clipboardText.isNull())
        data->setText(clipboardText);
    QApplication::clipboard()->setMimeData(data);
    QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(text().length(), before.length() + clipboardText.length());
    QVERIFY(text().contains(clipboardText));
}

// The window keeps the light scheme it was drawn for, whether the desktop's scheme is dark
// from the start or turns dark while the program runs.
void TestShell::darkDesktopSchemeChangesNothing()
{
    const QPalette light = QApplication::palette();
    QPalette dark(QColor(0x30, 0x30, 0x30), QColor(0x20, 0x20, 0x20));
    dark.setColor(QPalette::WindowText, Qt::white);
    dark.setColor(QPalette::Text, Qt::white);
    dark.setColor(QPalette::ButtonText, Qt::white);
    dark.setColor(QPalette::Base, QColor(0x18, 0x18, 0x18));
    const auto shoot = [] {
        QImage img = Form1->grab().toImage();
        return img;
    };
    QImage asDesigned;
    {
        FormFixture f;
        asDesigned = shoot();
    }
    QApplication::setPalette(dark);
    QImage darkFromStart;
    {
        FormFixture f;
        darkFromStart = shoot();
    }
    QApplication::setPalette(light);
    QImage darkAtRunTime;
    {
        FormFixture f;
        QApplication::setPalette(dark);
        QCoreApplication::processEvents();
        darkAtRunTime = shoot();
    }
    QApplication::setPalette(light);
    QCOMPARE(darkFromStart, asDesigned);
    QCOMPARE(darkAtRunTime, asDesigned);
}

// Positions are in the viewport's client coordinates; "unknown" means the platform cannot
// report the pointer.
void TestShell::panTick_data()
{
    QTest::addColumn<QSize>("window");
    QTest::addColumn<QPoint>("start");
    QTest::addColumn<std::optional<QPoint>>("pointer");
    QTest::addColumn<QPoint>("expected");
    const QSize designed(1216, 679); // viewport 1216 x 665
    const auto at = [](int x, int y) { return std::optional<QPoint>(QPoint(x, y)); };
    QTest::newRow("right column") << designed << QPoint(-10, -10) << at(1215, 300)
                                  << QPoint(-30, -10);
    QTest::newRow("one in from right")
        << designed << QPoint(-10, -10) << at(1214, 300) << QPoint(-10, -10);
    QTest::newRow("left column at -10")
        << designed << QPoint(-10, -10) << at(0, 300) << QPoint(-10, -10);
    QTest::newRow("left column at -50")
        << designed << QPoint(-50, -10) << at(0, 300) << QPoint(-30, -10);
    QTest::newRow("one in from left")
        << designed << QPoint(-50, -50) << at(1, 300) << QPoint(-50, -50);
    QTest::newRow("top row") << designed << QPoint(-10, -50) << at(600, 0) << QPoint(-10, -30);
    QTest::newRow("one in from top")
        << designed << QPoint(-10, -50) << at(600, 1) << QPoint(-10, -50);
    QTest::newRow("viewport bottom row")
        << designed << QPoint(-10, -10) << at(600, 664) << QPoint(-10, -10);
    QTest::newRow("window bottom row")
        << designed << QPoint(-10, -10) << at(600, 678) << QPoint(-10, -30);
    QTest::newRow("one above window bottom")
        << designed << QPoint(-10, -10) << at(600, 677) << QPoint(-10, -10);
    QTest::newRow("bottom-right corner")
        << designed << QPoint(-10, -10) << at(1215, 678) << QPoint(-30, -30);
    QTest::newRow("top-left corner")
        << designed << QPoint(-50, -50) << at(0, 0) << QPoint(-30, -30);
    QTest::newRow("right end") << designed << QPoint(-1890, -10) << at(1215, 300)
                               << QPoint(-1890, -10);
    QTest::newRow("last right step")
        << designed << QPoint(-1870, -10) << at(1215, 300) << QPoint(-1890, -10);
    QTest::newRow("bottom end") << designed << QPoint(-10, -1150) << at(600, 678)
                                << QPoint(-10, -1150);
    QTest::newRow("last bottom step")
        << designed << QPoint(-10, -1130) << at(600, 678) << QPoint(-10, -1150);
    QTest::newRow("viewport 3084 wide")
        << QSize(3084, 679) << QPoint(-10, -10) << at(3083, 300) << QPoint(-10, -10);
    QTest::newRow("viewport 3083 wide")
        << QSize(3083, 679) << QPoint(-10, -10) << at(3082, 300) << QPoint(-30, -10);
    QTest::newRow("viewport 1790 high")
        << QSize(1216, 1804) << QPoint(-10, -10) << at(600, 1803) << QPoint(-10, -10);
    QTest::newRow("viewport width 1, at -10")
        << QSize(1, 679) << QPoint(-10, -10) << at(0, 300) << QPoint(-10, -10);
    QTest::newRow("viewport width 1, at -50")
        << QSize(1, 679) << QPoint(-50, -10) << at(0, 300) << QPoint(-30, -10);
    QTest::newRow("positive Left walks back")
        << designed << QPoint(404, 264) << at(1215, 678) << QPoint(384, 244);
    QTest::newRow("positive Left stays")
        << designed << QPoint(404, 264) << at(0, 0) << QPoint(404, 264);
    QTest::newRow("right edge inside viewport")
        << designed << QPoint(-2000, -10) << at(1215, 300) << QPoint(-2000, -10);
    QTest::newRow("left from beyond far end")
        << designed << QPoint(-2000, -10) << at(0, 300) << QPoint(-1980, -10);
    // A pointer on another monitor beside the window is not pushing against its edge, even
    // when it lies on the line of an edge.
    const QPoint mid(-50, -50);
    QTest::newRow("beside the window, mid height") << designed << mid << at(1400, 300) << mid;
    QTest::newRow("right of the window, top row") << designed << mid << at(1216, 0) << mid;
    QTest::newRow("left of the window, top row") << designed << mid << at(-1, 0) << mid;
    QTest::newRow("right of the window, bottom row") << designed << mid << at(1400, 678) << mid;
    QTest::newRow("left of the window, bottom row") << designed << mid << at(-300, 678) << mid;
    QTest::newRow("above the window, left column") << designed << mid << at(0, -1) << mid;
    QTest::newRow("below the window, left column") << designed << mid << at(0, 679) << mid;
    QTest::newRow("above the window, right column") << designed << mid << at(1215, -200) << mid;
    QTest::newRow("below the window, right column") << designed << mid << at(1215, 679) << mid;
    QTest::newRow("pointer unknown")
        << designed << QPoint(-50, -50) << std::optional<QPoint>() << QPoint(-50, -50);
}

void TestShell::panTick()
{
    QFETCH(QSize, window);
    QFETCH(QPoint, start);
    QFETCH(std::optional<QPoint>, pointer);
    QFETCH(QPoint, expected);
    FormFixture f;
    f.SetWindowSize(window);
    QCOMPARE(BaseView->Width(), window.width());
    QCOMPARE(BaseView->Height(), window.height() - 14);
    f.SetOffset(start);
    if (pointer)
        f.PointAt(BaseView, *pointer);
    else
        f.pointer.reset();
    f.form->tmrPanTimer(f.form->tmrPan);
    QCOMPARE(f.Offset(), expected);
}

void TestShell::reachableRange()
{
    FormFixture f;
    f.SetWindowSize({1216, 679});
    QSet<int> lefts, tops;
    f.PointAt(BaseView, {1215, 678});
    for (int i = 0; i < 200; ++i) {
        f.form->PanAtEdges();
        lefts.insert(f.Offset().x());
        tops.insert(f.Offset().y());
    }
    QCOMPARE(f.Offset(), QPoint(-1890, -1150));
    QCOMPARE(RightEdge(f.form->pnlWorkspace), 1224);
    QCOMPARE(BottomEdge(f.form->pnlWorkspace), 670);
    f.PointAt(BaseView, {0, 0});
    for (int i = 0; i < 200; ++i)
        f.form->PanAtEdges();
    QCOMPARE(f.Offset(), QPoint(-10, -10));
    for (int v : lefts)
        QCOMPARE((v + 10) % 20, 0);
    QCOMPARE(*std::min_element(lefts.begin(), lefts.end()), -1890);
    QCOMPARE(*std::min_element(tops.begin(), tops.end()), -1150);
}

void TestShell::markerFollowsEveryTick()
{
    FormFixture f;
    f.SetWindowSize({1216, 679});
    // A tick that moves nothing still re-places the marker.
    f.form->bvlViewer->SetBounds(50, 50, 138, 102);
    f.PointAt(BaseView, {0, 300});
    f.form->PanAtEdges();
    QCOMPARE(f.Offset(), QPoint(-10, -10));
    QCOMPARE(QPoint(f.form->bvlViewer->Left(), f.form->bvlViewer->Top()), QPoint(1, 1));
}

// A window that is not shown has no place on screen, though X still reads its origin as
// where it was: the pointer on an edge line pans nothing and moves no marker. Shown again,
// the window pans from the next frame.
void TestShell::hiddenWindowDoesNotPan_data()
{
    QTest::addColumn<bool>("minimise");
    QTest::newRow("minimised") << true;
    QTest::newRow("unmapped") << false;
}

void TestShell::hiddenWindowDoesNotPan()
{
    QFETCH(bool, minimise);
    FormFixture f;
    PointerDriver pointer(f);
    TTimer *pan = f.form->tmrPan;
    pointer.MoveToWindow({f.form->width() / 2, f.form->height() / 2});
    const QPoint start(-500, -500);
    f.SetOffset(start);
    f.form->SyncMinimapMarker();
    const QPoint marker(f.form->bvlViewer->Left(), f.form->bvlViewer->Top());
    const Qt::WindowStates shownState = f.form->windowState();
    if (minimise)
        f.form->showMinimized();
    else
        f.form->hide();
    QTRY_VERIFY(!f.form->windowHandle()->isExposed()
                || f.form->windowHandle()->visibility() == QWindow::Minimized);

    // The pointer goes to the right edge while the window is away; safety polls and frame
    // ticks alike find nothing to do.
    f.PointAt(BaseView, {BaseView->ClientWidth() - 1, 300});
    f.form->PanAtEdges();
    QTest::qWait(TPointerWakeRules::kSafetyPollMs + 200);
    QCOMPARE(f.Offset(), start);
    QCOMPARE(QPoint(f.form->bvlViewer->Left(), f.form->bvlViewer->Top()), marker);

    f.form->setWindowState(shownState);
    f.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.form));
    // Showing wakes the pan timer: its ticks come at every frame again, not at the poll's pace.
    QTRY_COMPARE_WITH_TIMEOUT(pan->CurrentPeriod(), pan->EffectivePeriod(), 200);
    QTRY_VERIFY(f.Offset().x() < start.x());
    QCOMPARE(f.Offset().y(), start.y());
}

QTEST_MAIN(TestShell)
#include "tst_shell.moc"
