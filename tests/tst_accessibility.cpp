// What a screen reader finds in the window: names for everything the user can act on or
// read, and the status message announced when it is posted.
#include "accessibility.h"
#include "formfixture.h"

#include <QAccessible>
#include <algorithm>
#include <optional>

namespace {
QList<QAccessible::Event> g_events;
QObject *g_statusLine = nullptr;

void RecordUpdate(QAccessibleEvent *event)
{
    if (event->object() == g_statusLine)
        g_events << event->type();
}

// Every accessible object under the window, by the component it stands for.
void Walk(QAccessibleInterface *iface, QHash<QString, QAccessibleInterface *> &found)
{
    if (!iface)
        return;
    if (QObject *o = iface->object(); o && !o->objectName().isEmpty())
        found.insert(o->objectName(), iface);
    for (int i = 0; i < iface->childCount(); ++i)
        Walk(iface->child(i), found);
}
} // namespace

class TestAccessibility : public QObject {
    Q_OBJECT
private slots:
    // As when a screen reader runs: Qt reports its own events only then.
    void initTestCase() { QAccessible::setActive(true); }
    void namesInTheTree_data();
    void namesInTheTree();
    void everyActionableControlIsNamed();
    void pressActionClicks();
    void minimapOffersNoPress_data();
    void minimapOffersNoPress();
    void decorativePiecesLeftOut();
    void levelTwoReadsKeywordThenName();
    void showingOnlyInView_data();
    void showingOnlyInView();
    void statusMessageAnnounced();
    void extentsClippedToTheView();
    void showingEventsOnPanJumpAndZoom_data();
    void showingEventsOnPanJumpAndZoom();
    void checkableStates();
    void noPictureNamedOnlyClass();
    void announcements_data();
    void announcements();
    void arrowPansSaidOnceKeysRest();
    void groupsHoldTheirClasses();
    void parentsAndIndicesAgree();
    void derivedClassesRelateToTheirBase_data();
    void derivedClassesRelateToTheirBase();
};

void TestAccessibility::namesInTheTree_data()
{
    QTest::addColumn<QString>("component");
    QTest::addColumn<int>("role");
    QTest::addColumn<QString>("name");
    QTest::newRow("window") << "Form1" << int(QAccessible::Window) << "Quillmere";
    QTest::newRow("TIterator") << "imgClassNoGlowYellow" << int(QAccessible::Graphic)
                               << "TIterator class";
    QTest::newRow("TCharIterator")
        << "Image6" << int(QAccessible::Graphic) << "TCharIterator class";
    QTest::newRow("a diagram box") << "Image30" << int(QAccessible::Graphic) << "AI group, class 7";
    QTest::newRow("a related class") << "imgClassNoGlowBlue" << int(QAccessible::Graphic)
                                     << "Class related to TIterator, marked blue";
    // The caption without the angle brackets it shows on screen.
    QTest::newRow("zoom in") << "Button1" << int(QAccessible::Button)
                             << "Click here to simulate zoom in";
    QTest::newRow("zoom out") << "Button2" << int(QAccessible::Button)
                              << "Click here to simulate zoom out";
    // Pictures a reader cannot press: their click jumps to the pointer.
    QTest::newRow("minimap") << "imgMinimap" << int(QAccessible::Graphic) << "Minimap";
    QTest::newRow("marker") << "bvlViewer" << int(QAccessible::Graphic) << "Visible area";
    QTest::newRow("group caption") << "Label2" << int(QAccessible::StaticText) << "Graphics";
    QTest::newRow("instructions")
        << "Label4" << int(QAccessible::StaticText)
        << "Mouse over TIterator to show properties\nClick to keep displaying when mouse leaves.";
    QTest::newRow("status line") << "lblMsg" << int(QAccessible::StatusBar)
                                 << "Press 'Esc' to quit.";
    // A toggle, whose checked state (the Mac variant) a reader says; a check box, as Qt 6.4
    // has no toggle-button role.
    QTest::newRow("Win32 badge") << "imgWin32" << int(QAccessible::CheckBox)
                                 << "Win32 platform sign";
    QTest::newRow("Mac badge") << "imgMac" << int(QAccessible::CheckBox) << "Mac platform sign";
    // It opens and closes the code editor: a button, not a label.
    QTest::newRow("Reset;") << "lblMethod5" << int(QAccessible::Button) << "Reset;";
    QTest::newRow("a member row") << "lblMethod1" << int(QAccessible::StaticText) << "Cleanup;";
    // Space connects it: a reader can press it.
    QTest::newRow("interfaced class")
        << "imgClassDisconnected" << int(QAccessible::Button) << "Interfaced class";
}

void TestAccessibility::namesInTheTree()
{
    QFETCH(QString, component);
    QFETCH(int, role);
    QFETCH(QString, name);
    FormFixture f;
    QHash<QString, QAccessibleInterface *> found;
    Walk(QAccessible::queryAccessibleInterface(f.form), found);
    QVERIFY2(found.contains(component), qPrintable(component));
    QCOMPARE(int(found[component]->role()), role);
    QCOMPARE(found[component]->text(QAccessible::Name), name);
}

void TestAccessibility::everyActionableControlIsNamed()
{
    FormFixture f;
    // Show everything that can be shown, so the walk reaches it.
    ZoomLevel = 2;
    f.form->ApplyZoomLevel(2);
    f.form->lblMethod5Click(nullptr);
    f.form->ShowClassHighlight();
    QHash<QString, QAccessibleInterface *> found;
    Walk(QAccessible::queryAccessibleInterface(f.form), found);
    for (const char *name :
         {"imgWin32", "mmoCodeWindow", "mmoComments", "lblIterator", "imgClassGlowYellow",
          "imgContainerEmpty", "lblMethod5", "pnlWorkspace"}) {
        QVERIFY2(found.contains(name), name);
        QVERIFY2(!found[name]->text(QAccessible::Name).isEmpty(), name);
    }
    QVERIFY(!found["imgWin32"]->text(QAccessible::Description).isEmpty());
    for (QWidget *w : f.form->findChildren<QWidget *>()) {
        TControl *c = TControl::FromWidget(w);
        if (!c || !(c->OnClick || c->OnMouseEnter || c->OnMouseDown))
            continue;
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(w);
        QVERIFY2(!iface->text(QAccessible::Name).isEmpty(), qPrintable(c->Name()));
    }
}

void TestAccessibility::pressActionClicks()
{
    FormFixture f;
    ZoomLevel = 2;
    f.form->ApplyZoomLevel(2);
    const auto press = [](QWidget *w) {
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(w);
        QVERIFY(iface->actionInterface());
        iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    };
    press(f.form->imgWin32);
    QVERIFY(ShowMacVariant);
    QVERIFY(f.form->imgMac->Visible());
    // A hidden control cannot be pressed, by a pointer or by assistive technology: the code
    // editor's label, hidden one level down, must not open the editor for when it comes back.
    ZoomLevel = 1;
    f.form->ApplyZoomLevel(1);
    QVERIFY(!f.form->lblMethod5->Visible());
    press(f.form->lblMethod5);
    ZoomLevel = 2;
    f.form->ApplyZoomLevel(2);
    QVERIFY(!f.form->mmoCodeWindow->Visible());
}

void TestAccessibility::minimapOffersNoPress_data()
{
    QTest::addColumn<QString>("component");
    QTest::newRow("minimap") << "imgMinimap";
    QTest::newRow("marker") << "bvlViewer";
}

void TestAccessibility::minimapOffersNoPress()
{
    QFETCH(QString, component);
    FormFixture f;
    // A press that read the pointer would jump the view to it.
    f.PointAt(f.form->pnlMiniMap, {100, 80});
    QAccessibleInterface *iface =
        QAccessible::queryAccessibleInterface(f.form->findChild<QWidget *>(component));
    QVERIFY(iface);
    QAccessibleActionInterface *actions = iface->actionInterface();
    QVERIFY(!actions
            || !actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
    const QPoint marker(f.form->bvlViewer->Left(), f.form->bvlViewer->Top());
    if (actions)
        actions->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(f.Offset(), QPoint(-10, -10));
    QCOMPARE(QPoint(f.form->bvlViewer->Left(), f.form->bvlViewer->Top()), marker);
}

namespace {
// Every interface under iface, depth first, in the order a reader meets them.
void Flatten(QAccessibleInterface *iface, QList<QAccessibleInterface *> &out)
{
    if (!iface)
        return;
    out << iface;
    for (int i = 0; i < iface->childCount(); ++i)
        Flatten(iface->child(i), out);
}

void ShowEverything(FormFixture &f)
{
    ZoomLevel = 2;
    f.form->ApplyZoomLevel(2);
    f.form->lblMethod5Click(nullptr);
    f.form->ShowClassHighlight();
}
} // namespace

void TestAccessibility::decorativePiecesLeftOut()
{
    FormFixture f;
    ShowEverything(f);
    QList<QAccessibleInterface *> all;
    Flatten(QAccessible::queryAccessibleInterface(f.form), all);
    QSet<QObject *> reached;
    for (QAccessibleInterface *iface : all) {
        QObject *o = iface->object();
        reached.insert(o);
        const QString what =
            QStringLiteral("%1 (%2)").arg(o->objectName(), o->metaObject()->className());
        QVERIFY2(!iface->text(QAccessible::Name).isEmpty(), qPrintable(what));
        QVERIFY2(iface->role() != QAccessible::Separator, qPrintable(what));
        // Each child knows where it sits.
        if (iface->parent() && o != f.form)
            QVERIFY2(iface->parent()->indexOfChild(iface) >= 0, qPrintable(what));
    }
    QVERIFY(!reached.contains(f.form->Line1));
    QVERIFY(!reached.contains(f.form->Bevel6));
    // Everything else of the form is there.
    for (QWidget *w : f.form->findChildren<QWidget *>()) {
        TControl *c = TControl::FromWidget(w);
        if (c && !c->Decorative() && w != f.form->pnlBase)
            QVERIFY2(reached.contains(w), qPrintable(c->Name()));
    }
}

void TestAccessibility::levelTwoReadsKeywordThenName()
{
    FormFixture f;
    ShowEverything(f);
    QAccessibleInterface *workspace = QAccessible::queryAccessibleInterface(f.form->pnlWorkspace);
    QStringList read;
    for (int i = 0; i < workspace->childCount(); ++i) {
        QAccessibleInterface *child = workspace->child(i);
        auto *label = qobject_cast<TLabel *>(child->object());
        if (label && LevelControls[2].contains(label) && !child->state().invisible)
            read << child->text(QAccessible::Name);
    }
    const QStringList rows = {"FScanner: TScanner; ",
                              "[Expose Methods]",
                              "FOptions: TOptions;",
                              "procedure",
                              "DoShellExecute;",
                              "procedure",
                              "Cleanup;",
                              "function",
                              "Empty: Boolean;",
                              "procedure",
                              "DoRotate;",
                              "procedure",
                              "Display;",
                              "procedure",
                              "Reset;"};
    QCOMPARE(read, rows);
}

void TestAccessibility::showingOnlyInView_data()
{
    QTest::addColumn<QString>("component");
    QTest::addColumn<QPoint>("offset");
    QTest::addColumn<bool>("showing");
    QTest::newRow("TIterator at start") << "imgClassNoGlowYellow" << QPoint(-10, -10) << true;
    QTest::newRow("far class at start") << "Image18" << QPoint(-10, -10) << false;
    QTest::newRow("far class panned into view") << "Image18" << QPoint(-1866, -1660) << true;
    QTest::newRow("TIterator panned away")
        << "imgClassNoGlowYellow" << QPoint(-1866, -1660) << false;
    QTest::newRow("zoom button far away") << "Button1" << QPoint(-10, -1660) << false;
}

void TestAccessibility::showingOnlyInView()
{
    QFETCH(QString, component);
    QFETCH(QPoint, offset);
    QFETCH(bool, showing);
    FormFixture f;
    f.SetOffset(offset);
    QAccessibleInterface *iface =
        QAccessible::queryAccessibleInterface(f.form->findChild<QWidget *>(component));
    QVERIFY(!iface->state().invisible);
    QCOMPARE(!iface->state().offscreen, showing);
}

void TestAccessibility::statusMessageAnnounced()
{
    FormFixture f;
    g_statusLine = f.form->lblMsg;
    g_events.clear();
    SetAccessibilitySink(&RecordUpdate);
    f.form->ShowStatusMessage(QStringLiteral("Hello"));
    SetAccessibilitySink(nullptr);
    QVERIFY(g_events.contains(QAccessible::NameChanged));
    QVERIFY(g_events.contains(QAccessible::Alert));
    QCOMPARE(QAccessible::queryAccessibleInterface(f.form->lblMsg)->text(QAccessible::Name),
             QStringLiteral("Hello"));
}

void TestAccessibility::extentsClippedToTheView()
{
    FormFixture f;
    // The workspace's corner lies above and left of the window: a reader would take all of it
    // for out of view. What it reports is the part that shows.
    for (QPoint offset : {QPoint(-10, -10), QPoint(-1890, -1150), QPoint(404, 264)}) {
        f.SetOffset(offset);
        const QRect window(f.form->mapToGlobal(QPoint(0, 0)), f.form->size());
        QAccessibleInterface *ws = QAccessible::queryAccessibleInterface(f.form->pnlWorkspace);
        const QRect r = ws->rect();
        QVERIFY(!r.isEmpty());
        QVERIFY2(window.contains(r), qPrintable(QStringLiteral("%1,%2").arg(r.x()).arg(r.y())));
        // A class in view reports its whole rectangle; one at the edge, the part in view.
        QAccessibleInterface *cls = QAccessible::queryAccessibleInterface(f.form->Image6);
        if (!cls->state().offscreen)
            QVERIFY(window.contains(cls->rect()));
    }
    f.SetOffset({-160, -10});
    const QRect cut = QAccessible::queryAccessibleInterface(f.form->Image6)->rect();
    QCOMPARE(cut.width(), 142 + 2 + 65 - 160);
}

namespace {
QList<QPair<QObject *, QAccessible::Event>> g_all;
void RecordAll(QAccessibleEvent *event) { g_all << qMakePair(event->object(), event->type()); }

// The showing (or not) last reported for a control, if any was.
std::optional<bool> LastShowing(QObject *o)
{
    for (auto it = g_all.crbegin(); it != g_all.crend(); ++it) {
        if (it->first == o && it->second == QAccessible::ObjectShow)
            return true;
        if (it->first == o && it->second == QAccessible::ObjectHide)
            return false;
    }
    return std::nullopt;
}
} // namespace

void TestAccessibility::showingEventsOnPanJumpAndZoom_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("pan") << "pan";
    QTest::newRow("jump") << "jump";
    QTest::newRow("zoom") << "zoom";
}

void TestAccessibility::showingEventsOnPanJumpAndZoom()
{
    QFETCH(QString, how);
    FormFixture f;
    QVERIFY(QTest::qWaitForWindowActive(f.form));
    // Qt's own show and hide go to the handler, the program's through the sink.
    g_all.clear();
    SetAccessibilitySink(&RecordAll);
    QAccessible::installUpdateHandler(&RecordAll);
    NotifyMoved(f.form); // the first look at what shows, as at start with a reader listening
    QCoreApplication::processEvents();
    g_all.clear();
    if (how == QLatin1String("pan")) {
        // 30 steps right: TCharIterator (x 142) goes out of view, nothing in between counts.
        for (int i = 0; i < 30; ++i) {
            QTest::keyClick(f.form->windowHandle(), Qt::Key_Right);
            QCoreApplication::processEvents();
        }
    } else if (how == QLatin1String("jump")) {
        f.PointAt(f.form->pnlMiniMap, {342, 52});
        f.form->imgMinimapClick(nullptr);
        QCoreApplication::processEvents();
    } else {
        ZoomLevel = 2;
        f.form->ApplyZoomLevel(2);
        QCoreApplication::processEvents();
    }
    QAccessible::installUpdateHandler(nullptr);
    SetAccessibilitySink(nullptr);
    // Whatever the last word on each control was, it matches what shows now.
    int told = 0;
    for (QWidget *w : f.form->pnlWorkspace->findChildren<QWidget *>()) {
        TControl *c = TControl::FromWidget(w);
        if (!c || c->Decorative())
            continue;
        const bool showing =
            w->isVisible() && !QAccessible::queryAccessibleInterface(w)->state().offscreen;
        if (const std::optional<bool> last = LastShowing(w)) {
            ++told;
            QVERIFY2(*last == showing, qPrintable(c->Name()));
        }
    }
    QVERIFY(told > 0);
    if (how == QLatin1String("pan")) {
        QCOMPARE(LastShowing(f.form->Image6), std::optional<bool>(false));
        // Once per control, not per step.
        QCOMPARE(
            std::count(g_all.cbegin(), g_all.cend(),
                       qMakePair(static_cast<QObject *>(f.form->Image6), QAccessible::ObjectHide)),
            1);
    }
    if (how == QLatin1String("jump"))
        QVERIFY(std::any_of(g_all.cbegin(), g_all.cend(),
                            [](const auto &e) { return e.second == QAccessible::ObjectShow; }));
    if (how == QLatin1String("zoom"))
        // Shown by the zoom, but far out of view at the start offset.
        QCOMPARE(LastShowing(f.form->imgClassLarge), std::optional<bool>(false));
}

void TestAccessibility::checkableStates()
{
    FormFixture f;
    ZoomLevel = 2;
    f.form->ApplyZoomLevel(2);
    f.form->ShowClassHighlight();
    g_all.clear();
    SetAccessibilitySink(&RecordAll);
    const auto state = [](QWidget *w) { return QAccessible::queryAccessibleInterface(w)->state(); };
    QVERIFY(state(f.form->imgClassGlowYellow).checkable);
    QVERIFY(!state(f.form->imgClassGlowYellow).checked);
    QVERIFY(state(f.form->imgWin32).checkable);
    QVERIFY(!state(f.form->imgWin32).checked);
    for (QWidget *w : {static_cast<QWidget *>(f.form->imgClassGlowYellow),
                       static_cast<QWidget *>(f.form->imgWin32)})
        QAccessible::queryAccessibleInterface(w)->actionInterface()->doAction(
            QAccessibleActionInterface::pressAction());
    SetAccessibilitySink(nullptr);
    QVERIFY(state(f.form->imgClassGlowYellow).checked);
    QVERIFY(state(f.form->imgMac).checked);
    QVERIFY(g_all.contains(
        qMakePair(static_cast<QObject *>(f.form->imgClassGlowYellow), QAccessible::StateChanged)));
    QVERIFY(g_all.contains(
        qMakePair(static_cast<QObject *>(f.form->imgMac), QAccessible::StateChanged)));
}

void TestAccessibility::noPictureNamedOnlyClass()
{
    FormFixture f;
    QSet<QString> names;
    for (TImage *img : f.form->findChildren<TImage *>()) {
        const QString name = QAccessible::queryAccessibleInterface(img)->text(QAccessible::Name);
        QVERIFY2(name != QLatin1String("Class"), qPrintable(img->objectName()));
        // Distinct, but for two looks of one thing in one place.
        const QString twin = img->objectName().contains(QLatin1String("NoGlow"))
                                     || img->objectName().contains(QLatin1String("imgClassGlow"))
                                 ? name + QLatin1Char('/') + img->objectName()
                                 : name;
        if (img->Picture().isNull() || name.isEmpty())
            continue;
        QVERIFY2(!names.contains(twin), qPrintable(name));
        names.insert(twin);
    }
}

void TestAccessibility::announcements_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("said");
    // The level, and what it brought into sight: the members as the rows show them from the
    // top, and at the top level the sign and what "Reset;" does, as they stand.
    QTest::newRow("zoom") << "zoom"
                          << "Zoom level 2 of 3. Class with 6 members: TScanner;, TOptions;, "
                             "DoShellExecute; [X] and 3 more";
    QTest::newRow("zoom to the top")
        << "zoom to the top"
        << "Zoom level 3 of 3. Class with 8 members: FScanner: TScanner;, FOptions: TOptions;, "
           "DoShellExecute; and 5 more. Win32 platform sign. Reset; opens the code editor";
    QTest::newRow("zoom to the top, Mac, editor wanted")
        << "zoom to the top, Mac, editor wanted"
        << "Zoom level 3 of 3. Class with 8 members: FScanner: TScanner;, FOptions: TOptions;, "
           "DoLaunchProgram; and 5 more. Mac platform sign. Reset; closes the code editor";
    QTest::newRow("zoom out") << "zoom out"
                              << "Zoom level 1 of 3";
    QTest::newRow("badge") << "badge"
                           << "Mac variant: DoLaunchProgram;";
    QTest::newRow("editor") << "editor"
                            << "Code editor opened";
    QTest::newRow("pin") << "pin"
                         << "TIterator highlight pinned";
    QTest::newRow("connect") << "connect"
                             << "Interfaced class connected to the container";
    QTest::newRow("minimap") << "minimap"
                             << "View 35% across, 0% down";
    QTest::newRow("status") << "status"
                            << "Hello";
}

void TestAccessibility::announcements()
{
    QFETCH(QString, what);
    QFETCH(QString, said);
    FormFixture f;
    QVERIFY(QTest::qWaitForWindowActive(f.form));
    const bool toTop = what.startsWith(QLatin1String("zoom to the top"));
    if (what.endsWith(QLatin1String("editor wanted")))
        ShowMacVariant = CodeWindowWanted = true;
    if (!what.startsWith(QLatin1String("zoom")) || toTop) {
        ZoomLevel = toTop ? 1 : 2;
        f.form->ApplyZoomLevel(ZoomLevel);
    }
    if (what == QLatin1String("zoom out")) {
        ZoomLevel = 1;
        f.form->ApplyZoomLevel(1);
    }
    g_all.clear();
    SetAccessibilitySink(&RecordAll);
    if (what == QLatin1String("zoom") || toTop)
        f.form->Button1->click();
    else if (what == QLatin1String("zoom out"))
        f.form->Button2->click();
    else if (what == QLatin1String("badge"))
        f.form->imgWin32->Press();
    else if (what == QLatin1String("editor"))
        f.form->lblMethod5->Press();
    else if (what == QLatin1String("pin"))
        f.form->imgClassGlowYellow->Press();
    else if (what == QLatin1String("connect"))
        f.form->imgClassDisconnected->Press();
    else if (what == QLatin1String("minimap"))
        f.form->imgMinimap->Press(), f.form->imgMinimap->setFocus(),
            QTest::keyClick(f.form->windowHandle(), Qt::Key_Right);
    else
        f.form->ShowStatusMessage(QStringLiteral("Hello"));
    SetAccessibilitySink(nullptr);
    auto *announcer = f.form->findChild<TAnnouncer *>();
    QVERIFY(announcer);
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(announcer);
    QCOMPARE(int(iface->role()), int(QAccessible::Notification));
    QCOMPARE(iface->text(QAccessible::Name), said);
    // It appears anew: what a reader speaks a notification on. One message per change.
    QCOMPARE(std::count(g_all.cbegin(), g_all.cend(),
                        qMakePair(static_cast<QObject *>(announcer), QAccessible::ObjectShow)),
             1);
    QVERIFY(!iface->state().invisible);
}

// A run of arrow-key pans is said once, when the keys rest, as the minimap says a jump.
void TestAccessibility::arrowPansSaidOnceKeysRest()
{
    FormFixture f;
    QVERIFY(QTest::qWaitForWindowActive(f.form));
    g_all.clear();
    SetAccessibilitySink(&RecordAll);
    for (int i = 0; i < 6; ++i)
        QTest::keyClick(f.form->windowHandle(), Qt::Key_Right);
    QTest::keyClick(f.form->windowHandle(), Qt::Key_Down);
    QTest::qWait(100);
    auto *announcer = f.form->findChild<TAnnouncer *>();
    const auto said = [&] {
        return std::count(g_all.cbegin(), g_all.cend(),
                          qMakePair(static_cast<QObject *>(announcer), QAccessible::ObjectShow));
    };
    // Not while the keys go on.
    QCOMPARE(said(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(said(), 1, 3000);
    QTest::qWait(900);
    SetAccessibilitySink(nullptr);
    QCOMPARE(said(), 1);
    QCOMPARE(f.Offset(), QPoint(-130, -30));
    QCOMPARE(QAccessible::queryAccessibleInterface(announcer)->text(QAccessible::Name),
             f.form->ViewPlace());
    QVERIFY(f.form->ViewPlace().startsWith(QLatin1String("View ")));
}

namespace {
QHash<QString, QAccessibleInterface *> Groups(QAccessibleInterface *workspace)
{
    QHash<QString, QAccessibleInterface *> groups;
    for (int i = 0; i < workspace->childCount(); ++i) {
        QAccessibleInterface *child = workspace->child(i);
        if (child->role() == QAccessible::Grouping)
            groups.insert(child->text(QAccessible::Name), child);
    }
    return groups;
}

QStringList ChildNames(QAccessibleInterface *iface)
{
    QStringList names;
    for (int i = 0; i < iface->childCount(); ++i)
        names << iface->child(i)->text(QAccessible::Name);
    return names;
}

// Every object below iface is the child of the one it names as its parent, at its index there.
void CheckFamily(QAccessibleInterface *iface, int &checked)
{
    for (int i = 0; i < iface->childCount(); ++i) {
        QAccessibleInterface *child = iface->child(i);
        QVERIFY(child);
        const QString what =
            QStringLiteral("%1 in %2")
                .arg(child->text(QAccessible::Name), iface->text(QAccessible::Name));
        QVERIFY2(child->parent() && child->parent()->object() == iface->object(), qPrintable(what));
        QVERIFY2(iface->indexOfChild(child) == i, qPrintable(what));
        ++checked;
        CheckFamily(child, checked);
        if (QTest::currentTestFailed())
            return;
    }
}
} // namespace

// The diagram's groups as a reader explores them: each group frame a grouping named by its
// caption, holding the caption, its classes and their labels, which the workspace no longer
// lists beside the groups.
void TestAccessibility::groupsHoldTheirClasses()
{
    FormFixture f;
    QAccessibleInterface *workspace = QAccessible::queryAccessibleInterface(f.form->pnlWorkspace);
    const QHash<QString, QAccessibleInterface *> groups = Groups(workspace);
    QStringList names = groups.keys();
    names.sort();
    QCOMPARE(names, QStringList({"AI", "FileHandling", "Graphics", "Iterators"}));
    const QStringList iterators = ChildNames(groups["Iterators"]);
    QCOMPARE(iterators.value(0), QStringLiteral("Iterators"));
    for (const char *member : {"TIterator class", "TCharIterator class", "TStringIterator class",
                               "TObjectIterator class", "TCharIterator", "Iterators group, class 1",
                               "Class related to TIterator, marked blue"})
        QVERIFY2(iterators.contains(QLatin1String(member)), member);
    QVERIFY(ChildNames(groups["AI"]).contains(QStringLiteral("AI group, class 7")));
    QVERIFY(ChildNames(groups["Graphics"]).contains(QStringLiteral("Graphics group, class 12")));
    const QStringList direct = ChildNames(workspace);
    for (const char *member : {"TCharIterator class", "AI group, class 7"})
        QVERIFY2(!direct.contains(QLatin1String(member)), member);
    // The caption is read in its group, not beside it.
    QCOMPARE(groups["Iterators"]->child(0)->object(), f.form->Label1);
    QCOMPARE(workspace->indexOfChild(QAccessible::queryAccessibleInterface(f.form->Label1)), -1);
    // What lies outside the groups stays in the workspace.
    QVERIFY(direct.contains(QStringLiteral("Click here to simulate zoom in")));
}

void TestAccessibility::parentsAndIndicesAgree()
{
    FormFixture f;
    ShowEverything(f);
    int checked = 0;
    CheckFamily(QAccessible::queryAccessibleInterface(f.form), checked);
    QVERIFY(checked > 100);
}

void TestAccessibility::derivedClassesRelateToTheirBase_data()
{
    QTest::addColumn<QString>("component");
    QTest::addColumn<QString>("description");
    QTest::newRow("TCharIterator") << "Image6"
                                   << "TCharIterator, derives from TIterator, in Iterators";
    QTest::newRow("TStringIterator") << "Image1"
                                     << "TStringIterator, derives from TIterator, in Iterators";
    QTest::newRow("TObjectIterator") << "Image11"
                                     << "TObjectIterator, derives from TIterator, in Iterators";
}

// The connectors below TIterator: each derived class names its base through a relation, and
// the base the classes derived from it; the description says it in words.
void TestAccessibility::derivedClassesRelateToTheirBase()
{
    QFETCH(QString, component);
    QFETCH(QString, description);
    FormFixture f;
    QWidget *derived = f.form->findChild<QWidget *>(component);
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(derived);
    QCOMPARE(iface->text(QAccessible::Description), description);
    const auto bases = iface->relations(QAccessible::Controller);
    QCOMPARE(bases.size(), 1);
    QCOMPARE(bases[0].first->object(), f.form->imgClassNoGlowYellow);
    QCOMPARE(bases[0].second, QAccessible::Controller);
    // The lit look stands for TIterator while it shows.
    f.form->ShowClassHighlight();
    QCOMPARE(iface->relations(QAccessible::Controller).value(0).first->object(),
             f.form->imgClassGlowYellow);
    bool found = false;
    for (const auto &[other, relation] :
         QAccessible::queryAccessibleInterface(f.form->imgClassGlowYellow)
             ->relations(QAccessible::Controlled))
        found = found || (other->object() == derived && relation == QAccessible::Controlled);
    QVERIFY(found);
    // The base says its group and what derives from it, after what it says of itself.
    const QString derivedFrom =
        QStringLiteral("In Iterators; TCharIterator, TStringIterator and TObjectIterator derive "
                       "from it.");
    for (QWidget *base : {static_cast<QWidget *>(f.form->imgClassNoGlowYellow),
                          static_cast<QWidget *>(f.form->imgClassGlowYellow)}) {
        const QString said =
            QAccessible::queryAccessibleInterface(base)->text(QAccessible::Description);
        QVERIFY2(said.endsWith(derivedFrom), qPrintable(said));
        QVERIFY(said.startsWith(base->accessibleDescription()));
    }
}

QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
