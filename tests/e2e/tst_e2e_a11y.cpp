// The program as a screen reader meets it: the real binary on its own Xvfb display and its own
// session bus, with the accessibility bus that at-spi2-core starts there, read through libatspi
// the way Orca reads it, and driven by real key presses through xdotool.
// Before Qt: GLib's headers use `signals` as a name, which Qt defines as a keyword.
#include <atspi/atspi.h>

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QtTest>

#include <functional>
#include <memory>

#include "processes.h"
#include "screenshots.h"
#include "x11driver.h"

namespace {
using namespace e2e;

// A reference to an accessible object, released with it.
using Node = std::shared_ptr<AtspiAccessible>;
Node Hold(AtspiAccessible *a)
{
    return Node(a, [](AtspiAccessible *p) {
        if (p)
            g_object_unref(p);
    });
}

QString Take(gchar *s)
{
    const QString out = QString::fromUtf8(s ? s : "");
    g_free(s);
    return out;
}

QString Name(const Node &n) { return Take(atspi_accessible_get_name(n.get(), nullptr)); }
// libatspi names the push-button role "push button" up to 2.44 and "button" later (Debian 13);
// the tests keep the first name for both.
QString Role(const Node &n)
{
    if (atspi_accessible_get_role(n.get(), nullptr) == ATSPI_ROLE_PUSH_BUTTON)
        return QStringLiteral("push button");
    return Take(atspi_accessible_get_role_name(n.get(), nullptr));
}

std::vector<Node> Children(const Node &n)
{
    std::vector<Node> kids;
    const int count = atspi_accessible_get_child_count(n.get(), nullptr);
    for (int i = 0; i < count; ++i) {
        if (Node child = Hold(atspi_accessible_get_child_at_index(n.get(), i, nullptr)))
            kids.push_back(child);
    }
    return kids;
}

bool HasState(const Node &n, AtspiStateType state)
{
    AtspiStateSet *set = atspi_accessible_get_state_set(n.get());
    const bool has = set && atspi_state_set_contains(set, state);
    if (set)
        g_object_unref(set);
    return has;
}

// The first object, depth first, with this name and role.
Node Find(const Node &root, const QString &name, const QString &role)
{
    if (Name(root) == name && Role(root) == role)
        return root;
    for (const Node &child : Children(root)) {
        if (Node found = Find(child, name, role))
            return found;
    }
    return nullptr;
}

QRect Extents(const Node &n)
{
    AtspiComponent *component = atspi_accessible_get_component_iface(n.get());
    if (!component)
        return {};
    AtspiRect *r = atspi_component_get_extents(component, ATSPI_COORD_TYPE_SCREEN, nullptr);
    g_object_unref(component);
    if (!r)
        return {};
    const QRect out(r->x, r->y, r->width, r->height);
    g_free(r);
    return out;
}

QStringList ActionNames(const Node &n)
{
    QStringList names;
    AtspiAction *action = atspi_accessible_get_action_iface(n.get());
    if (!action)
        return names;
    const int count = atspi_action_get_n_actions(action, nullptr);
    for (int i = 0; i < count; ++i)
        names << Take(atspi_action_get_action_name(action, i, nullptr));
    g_object_unref(action);
    return names;
}

bool DoAction(const Node &n, const QString &name)
{
    const int index = int(ActionNames(n).indexOf(name));
    AtspiAction *action = index >= 0 ? atspi_accessible_get_action_iface(n.get()) : nullptr;
    if (!action)
        return false;
    const bool ok = atspi_action_do_action(action, index, nullptr);
    g_object_unref(action);
    return ok;
}

// What a screen reader reads: the showing objects, as "role: name", indented by depth.
void Read(const Node &n, int depth, QStringList &out)
{
    if (!HasState(n, ATSPI_STATE_SHOWING))
        return;
    out << QStringLiteral("%1%2: %3")
               .arg(QString(depth * 2, QLatin1Char(' ')), Role(n),
                    Name(n).replace(QLatin1Char('\n'), QLatin1String(" / ")));
    for (const Node &child : Children(n))
        Read(child, depth + 1, out);
}

bool WaitFor(const std::function<bool()> &condition, int timeoutMs = 20000)
{
    QElapsedTimer t;
    t.start();
    while (!condition()) {
        if (t.elapsed() > timeoutMs)
            return false;
        QTest::qWait(50);
    }
    return true;
}
} // namespace

class TestE2EA11y : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void windowIsNamedFrame();
    void zoomButtonsReadTheirCaptions();
    void minimapPressLeavesViewAlone();
    void arrowKeysPan();
    void ctrlTabLeavesTheEditor();

private:
    // The workspace's offset, read from a control of known place that lies wholly in view: the
    // workspace itself reports only the part of it that shows.
    QPoint Offset() const
    {
        for (const auto &[node, place] : anchors_) {
            const QRect r = Extents(node);
            if (r.size() == place.size())
                return r.topLeft() - place.topLeft() - QPoint(2, 16);
        }
        return {};
    }
    QPoint Marker() const { return Extents(marker_).topLeft(); }
    void PrintTree(const char *when);

    X11Driver x_;
    QProcess bus_;
    QProcessEnvironment env_;
    QProcess app_;
    Node frame_, workspace_, marker_;
    std::vector<std::pair<Node, QRect>> anchors_;
};

void TestE2EA11y::PrintTree(const char *when)
{
    // For the record of what a reader hears: QUILLMERE_PRINT_TREE=1.
    if (qEnvironmentVariableIsEmpty("QUILLMERE_PRINT_TREE"))
        return;
    QStringList lines;
    Read(frame_, 0, lines);
    qInfo("accessible tree %s:\n%s", when, qPrintable(lines.join(QLatin1Char('\n'))));
}

void TestE2EA11y::initTestCase()
{
    const QString missing = e2e::MissingTool({"Xvfb", "xdotool", "dbus-daemon"});
    E2E_REQUIRE_TOOL(missing.isEmpty(), QStringLiteral("%1 is not installed").arg(missing));
    // at-spi2-core starts the accessibility bus when a program asks the session bus for it.
    E2E_REQUIRE_TOOL(
        QFileInfo::exists(QStringLiteral("/usr/share/dbus-1/services/org.a11y.Bus.service")),
        QStringLiteral("at-spi2-core is not installed"));
    QVERIFY2(QFileInfo(QStringLiteral(QUILLMERE_PATH)).isExecutable(), QUILLMERE_PATH);
    // A display and a session bus of the test's own; the bus picks a free address and prints
    // it.
    QVERIFY2(x_.Start(), "Xvfb did not start");
    const auto firstLine = [](QProcess &p, const QString &program, const QStringList &args) {
        DieWithParent(p);
        p.setStandardErrorFile(QProcess::nullDevice());
        p.start(program, args);
        QByteArray out;
        QElapsedTimer t;
        t.start();
        while (!out.contains('\n') && t.elapsed() < 10000 && p.state() != QProcess::NotRunning) {
            p.waitForReadyRead(200);
            out += p.readAllStandardOutput();
        }
        return out.contains('\n') ? QString::fromUtf8(out.left(out.indexOf('\n')).trimmed())
                                  : QString();
    };
    const QString bus = firstLine(bus_, QStringLiteral("dbus-daemon"),
                                  {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                   QStringLiteral("--print-address=1")});
    QVERIFY2(!bus.isEmpty(), "dbus-daemon did not report its address");

    env_ = x_.Env();
    env_.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus);
    env_.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    env_.remove(QStringLiteral("QT_ACCESSIBILITY"));
    // This process reads the tree through the same bus, and opens no display itself.
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus.toUtf8());
    qunsetenv("DISPLAY");
    QCOMPARE(atspi_init(), 0);
}

// Each test meets a program of its own, fresh from its start.
void TestE2EA11y::init()
{
    QVERIFY(x_.MoveTo(kRest));
    DieWithParent(app_);
    app_.setProcessEnvironment(env_);
    app_.setProcessChannelMode(QProcess::ForwardedChannels);
    app_.start(QStringLiteral(QUILLMERE_PATH), {});
    QVERIFY(app_.waitForStarted(5000));

    // The program registers with the accessibility bus once its window exists.
    QVERIFY2(WaitFor([this] {
                 Node desktop = Hold(atspi_get_desktop(0));
                 for (const Node &app : Children(desktop)) {
                     if (Name(app).compare(QLatin1String("quillmere"), Qt::CaseInsensitive) != 0)
                         continue;
                     atspi_accessible_set_cache_mask(app.get(), ATSPI_CACHE_NONE);
                     const std::vector<Node> windows = Children(app);
                     if (!windows.empty() && HasState(windows.front(), ATSPI_STATE_SHOWING))
                         frame_ = windows.front();
                 }
                 return frame_ != nullptr;
             }),
             "the program did not show up on the accessibility bus");
    workspace_ = Find(frame_, QStringLiteral("Workspace"), QStringLiteral("panel"));
    marker_ = Find(frame_, QStringLiteral("Visible area"), QStringLiteral("image"));
    QVERIFY(workspace_ && marker_);
    const struct {
        const char *name, *role;
        QRect place;
    } anchors[] = {{"TCharIterator class", "image", QRect(142, 224, 65, 51)},
                   {"Click here to simulate zoom in", "push button", QRect(1672, 216, 214, 25)}};
    for (const auto &a : anchors) {
        const Node n = Find(frame_, QString::fromLatin1(a.name), QString::fromLatin1(a.role));
        QVERIFY2(n, a.name);
        anchors_.emplace_back(n, a.place);
    }
    QVERIFY(WaitFor([this] { return Offset() == kStartOffset; }));
    // A reader skips what reports its corner above and left of the screen: the workspace
    // reports the part that shows.
    QVERIFY(QRect(kViewport).contains(Extents(workspace_)));
    PrintTree("at start");
}

void TestE2EA11y::cleanup()
{
    frame_.reset();
    workspace_.reset();
    marker_.reset();
    anchors_.clear();
    Stop(app_);
}

void TestE2EA11y::cleanupTestCase()
{
    Stop(bus_);
    x_.Stop();
}

void TestE2EA11y::windowIsNamedFrame()
{
    QCOMPARE(Role(frame_), QStringLiteral("frame"));
    QCOMPARE(Name(frame_), QStringLiteral("Quillmere"));
    // Nothing decorative is left: every showing object has a name.
    QStringList lines;
    Read(frame_, 0, lines);
    for (const QString &line : lines)
        QVERIFY2(!line.endsWith(QLatin1String(": ")), qPrintable(line));
    QVERIFY(!lines.join(QLatin1Char('\n')).contains(QLatin1String("separator")));
}

void TestE2EA11y::zoomButtonsReadTheirCaptions()
{
    for (const char *name : {"Click here to simulate zoom in", "Click here to simulate zoom out"}) {
        const Node button = Find(frame_, QString::fromLatin1(name), QStringLiteral("push button"));
        QVERIFY2(button, name);
        QVERIFY(ActionNames(button).contains(QStringLiteral("Press")));
    }
}

void TestE2EA11y::minimapPressLeavesViewAlone()
{
    const Node minimap = Find(frame_, QStringLiteral("Minimap"), QStringLiteral("image"));
    QVERIFY(minimap);
    // With the pointer resting mid-screen, a press that read it would throw the view away.
    QVERIFY(x_.MoveTo(QPoint(640, 400)));
    const QPoint before = Offset();
    const QPoint marker = Marker();
    for (const Node &n : {minimap, marker_}) {
        const QStringList actions = ActionNames(n);
        QVERIFY2(!actions.contains(QStringLiteral("Press"), Qt::CaseInsensitive),
                 qPrintable(actions.join(QLatin1Char(','))));
        // Taking the focus is the minimap's way in for the keyboard, not a jump; the arrows
        // then move the view a screen at a time, which the next test does not want.
        for (const QString &action : actions) {
            if (action != QLatin1String("SetFocus"))
                DoAction(n, action);
        }
    }
    // Nothing may follow; give the program time to do it if it would.
    QTest::qWait(500);
    QCOMPARE(Offset(), before);
    QCOMPARE(Marker(), marker);
}

void TestE2EA11y::arrowKeysPan()
{
    const auto markerFor = [](QPoint offset) {
        return kMiniMapClient.topLeft() + MarkerFromOffset(offset, kMiniMap.size(), kWorkspace);
    };
    const QPoint start = Offset();
    const struct {
        const char *key;
        QPoint to;
    } steps[] = {{"Right", start + QPoint(-kEdgeStep, 0)},
                 {"Down", start + QPoint(-kEdgeStep, -kEdgeStep)},
                 {"Left", start + QPoint(0, -kEdgeStep)},
                 {"Up", start},
                 // At the start corner the guards hold the view.
                 {"Up", start}};
    for (const auto &step : steps) {
        QVERIFY(x_.Key(QString::fromLatin1(step.key)));
        QVERIFY2(WaitFor([&] { return Offset() == step.to && Marker() == markerFor(step.to); }),
                 qPrintable(QStringLiteral("%1: view at %2,%3, marker at %4,%5")
                                .arg(QString::fromLatin1(step.key))
                                .arg(Offset().x())
                                .arg(Offset().y())
                                .arg(Marker().x())
                                .arg(Marker().y())));
    }
}

void TestE2EA11y::ctrlTabLeavesTheEditor()
{
    // Bring the zoom demo into view with a real minimap click, step to level 2 and open the
    // editor, all as a reader would press them.
    QVERIFY(x_.ClickMinimap(kZoomJump));
    QVERIFY(WaitFor([this] { return Offset() == JumpFor(kZoomJump).offset; }));
    QVERIFY(x_.MoveTo(kRest));
    const Node zoomIn = Find(frame_, QStringLiteral("Click here to simulate zoom in"),
                             QStringLiteral("push button"));
    QVERIFY(zoomIn);
    const Node large =
        Find(frame_, QStringLiteral("Zoomed class, level 2"), QStringLiteral("image"));
    QVERIFY(large);
    QVERIFY(DoAction(zoomIn, QStringLiteral("Press")));
    QVERIFY(DoAction(zoomIn, QStringLiteral("Press")));
    QVERIFY(WaitFor([&] { return HasState(large, ATSPI_STATE_SHOWING); }));
    const Node reset = Find(frame_, QStringLiteral("Reset;"), QStringLiteral("push button"));
    QVERIFY(reset);
    QVERIFY(DoAction(reset, QStringLiteral("Press")));
    const Node editor = Find(frame_, QStringLiteral("Code editor"), QStringLiteral("text"));
    QVERIFY(editor);
    QVERIFY(WaitFor([&] { return HasState(editor, ATSPI_STATE_SHOWING); }));
    PrintTree("at zoom level 2, code editor open");

    AtspiComponent *component = atspi_accessible_get_component_iface(editor.get());
    QVERIFY(component);
    atspi_component_grab_focus(component, nullptr);
    g_object_unref(component);
    QVERIFY(WaitFor([&] { return HasState(editor, ATSPI_STATE_FOCUSED); }));
    // Tab is the editor's own; Ctrl+Tab leaves it for the next stop on screen, the interfaced
    // class in the container's frame.
    const Node interfaced =
        Find(frame_, QStringLiteral("Interfaced class"), QStringLiteral("push button"));
    QVERIFY(interfaced);
    QVERIFY(x_.Key(QStringLiteral("Tab")));
    QTest::qWait(300);
    QVERIFY(HasState(editor, ATSPI_STATE_FOCUSED));
    QVERIFY(x_.Key(QStringLiteral("ctrl+Tab")));
    QVERIFY(WaitFor([&] {
        return !HasState(editor, ATSPI_STATE_FOCUSED) && HasState(interfaced, ATSPI_STATE_FOCUSED);
    }));
    // Brought into view as it took the focus.
    QVERIFY(WaitFor([&] { return QRect(kViewport).contains(Extents(interfaced)); }));
    // And the arrows pan again there.
    const QPoint before = Offset();
    QVERIFY(x_.Key(QStringLiteral("Down")));
    QVERIFY(WaitFor([&] { return Offset() == before + QPoint(0, -kEdgeStep); }));
}

QTEST_GUILESS_MAIN(TestE2EA11y)
#include "tst_e2e_a11y.moc"
