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
    void statusMessageAnnounced();
};

void TestAccessibility::namesInTheTree_data()
{
    QTest::addColumn<QString>("component");
    QTest::addColumn<int>("role");
    QTest::addColumn<QString>("name");
    QTest::newRow("window") << "Form1" << int(QAccessible::Client) << "Quillmere";
    QTest::newRow("TIterator") << "imgClassNoGlowYellow" << int(QAccessible::Graphic)
                               << "TIterator class";
    QTest::newRow("TCharIterator")
        << "Image6" << int(QAccessible::Graphic) << "TCharIterator class";
    QTest::newRow("a diagram box") << "Image30" << int(QAccessible::Graphic) << "Class";
    QTest::newRow("zoom in") << "Button1" << int(QAccessible::Button)
                             << "<Click here to simulate zoom in>";
    QTest::newRow("zoom out") << "Button2" << int(QAccessible::Button)
                              << "<Click here to simulate zoom out>";
    QTest::newRow("minimap") << "imgMinimap" << int(QAccessible::Button) << "Minimap";
    QTest::newRow("marker") << "bvlViewer" << int(QAccessible::Button) << "Visible area";
    QTest::newRow("group caption") << "Label2" << int(QAccessible::StaticText) << "Graphics";
    QTest::newRow("instructions")
        << "Label4" << int(QAccessible::StaticText)
        << "Mouse over TIterator to show properties\nClick to keep displaying when mouse leaves.";
    QTest::newRow("status line") << "lblMsg" << int(QAccessible::StatusBar)
                                 << "Press 'Esc' to quit.";
    QTest::newRow("connector line") << "Line1" << int(QAccessible::Separator) << "";
    QTest::newRow("frame") << "Bevel4" << int(QAccessible::Separator) << "";
    QTest::newRow("interfaced class")
        << "imgClassDisconnected" << int(QAccessible::Graphic) << "Interfaced class";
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
