// What a screen reader finds in the window: names for everything the user can act on or
// read, and the status message announced when it is posted.
#include "accessibility.h"
#include "formfixture.h"

#include <QAccessible>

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

QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
