// A hostile reader: any process of the user's session can ask the program's accessible objects
// anything, with any arguments. This client walks every object in several states of the real
// program and calls every interface each offers with legal and edge-case arguments (offsets -1,
// 0, count-1, count, count+1 and far past; ranges past the end; extents; hit tests over a grid;
// relations; parent and index), while keys change the texts between walks. The program must
// stay alive, answer each call within 2 s and print nothing. Before, the code editor died on
// getText(31, 64) and on the extents of its whole text, and the description box printed a
// QTextCursor warning for each offset out of range.
// Before Qt: GLib's headers use `signals` as a name, which Qt defines as a keyword.
#include <atspi/atspi.h>

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <climits>
#include <functional>
#include <memory>
#include <vector>

#include "processes.h"
#include "x11driver.h"

// The text queries by boundary are the ones Qt 6.4's bridge answers; libatspi calls them
// deprecated in favour of a granularity Qt 6.4 does not offer.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace {
using namespace e2e;

using Node = std::shared_ptr<AtspiAccessible>;
// Takes over the one reference that libatspi's getters hand to the caller, so the object is
// released when the last Node copy goes.
Node Hold(AtspiAccessible *a)
{
    // A shared_ptr built from a null pointer with a deleter still runs that deleter, and
    // g_object_unref must not get null. A Node holding null is valid and tests false, which the
    // callers use for "no such object".
    return Node(a, [](AtspiAccessible *p) {
        if (p)
            g_object_unref(p);
    });
}

// Copies the text into a QString and frees the GLib original, so the pointer must not be used
// afterwards. Null, which libatspi returns on failure, becomes an empty string and cannot be told
// from an empty answer.
QString Take(gchar *s)
{
    const QString out = QString::fromUtf8(s ? s : "");
    g_free(s);
    return out;
}

// Drops one reference and accepts null, so the result of a getter that may find nothing can be
// passed straight in.
template <typename T> void Unref(T *p)
{
    if (p)
        g_object_unref(p);
}

// Every call, timed; an error is an answer too, but one that took the bus's timeout means the
// program did not answer.
class Reader {
public:
    // Runs one query with a fresh error slot, times it, counts it and records trouble in slow
    // instead of failing at once, so a walk goes on and reports everything together. The caller
    // owns whatever is returned and must free it. The callable must return a value, since the
    // result is stored before it is passed on.
    template <typename F> auto Call(const char *what, F &&f)
    {
        // GLib requires the slot to be null before the call; a leftover error in it would make the
        // next report invalid.
        GError *error = nullptr;
        QElapsedTimer t;
        t.start();
        auto result = f(&error);
        const qint64 ms = t.elapsed();
        ++calls;
        slowest = std::max(slowest, ms);
        // This limit and the error check below are independent: a call that waits 5 s and then
        // times out adds two lines to slow, one for its duration and one for the missing answer.
        if (ms > 2000)
            slow << QStringLiteral("%1 took %2 ms").arg(QLatin1String(what)).arg(ms);
        if (error) {
            // Asked where nothing is, the bridge may answer with an error; a timeout is none.
            const QString message = QString::fromUtf8(error->message);
            // Only these texts count as no answer. Other errors are freed and forgotten, because
            // an offset or index that names nothing may properly be refused.
            if (message.contains(QLatin1String("NoReply"))
                || message.contains(QLatin1String("Timeout"), Qt::CaseInsensitive)
                || message.contains(QLatin1String("timed out"), Qt::CaseInsensitive)
                || message.contains(QLatin1String("Disconnected")))
                slow << QStringLiteral("%1: no answer (%2)").arg(QLatin1String(what), message);
            g_error_free(error);
        }
        return result;
    }

    void Walk(const Node &n, int depth);

    // Totals over one walk. WalkNow makes a new Reader for each state, so nothing carries over,
    // and it also uses objects to prove that the walk found a real tree.
    int calls = 0;
    int objects = 0;
    qint64 slowest = 0;
    // Failures gathered during the walk: slow holds calls that took over 2 s or got no answer,
    // family holds children whose parent or index disagrees with where they were found. Both must
    // be empty at the end.
    QStringList slow;
    QStringList family;

private:
    void Text(AtspiAccessible *a);
    void Component(AtspiAccessible *a);
    void Actions(AtspiAccessible *a);
    void Relations(AtspiAccessible *a);
};

// Puts the text interface of one object through reads, selection changes and hit tests; an object
// without text is left at once. It is not read-only: the selection and caret may differ
// afterwards, so later queries of the same walk may see them moved.
void Reader::Text(AtspiAccessible *a)
{
    AtspiText *text = atspi_accessible_get_text_iface(a);
    if (!text)
        return;
    const int count = Call("GetCharacterCount",
                           [&](GError **e) { return atspi_text_get_character_count(text, e); });
    // The offsets on and around both ends of the text. For 10 characters they are -1, 0, 9, 10,
    // 11, 1010 and 1073741823; for an empty text count - 1 is -1 again. The last is half of
    // INT_MAX so that o + 1 below cannot overflow in this client.
    const int offsets[] = {-1, 0, count - 1, count, count + 1, count + 1000, INT_MAX / 2};
    const AtspiTextBoundaryType boundaries[] = {
        ATSPI_TEXT_BOUNDARY_CHAR,         ATSPI_TEXT_BOUNDARY_WORD_START,
        ATSPI_TEXT_BOUNDARY_WORD_END,     ATSPI_TEXT_BOUNDARY_SENTENCE_START,
        ATSPI_TEXT_BOUNDARY_SENTENCE_END, ATSPI_TEXT_BOUNDARY_LINE_START,
        ATSPI_TEXT_BOUNDARY_LINE_END};
    for (int o : offsets) {
        // The four ranges cover one character, a prefix, a suffix and an end fixed at 2. With 10
        // characters and o at 9 they are 9..10, 0..9, 9..-1 and 9..2, so the last runs backwards.
        // An end of -1 stands for the end of the text in AT-SPI.
        g_free(Call("GetText", [&](GError **e) { return atspi_text_get_text(text, o, o + 1, e); }));
        g_free(Call("GetText", [&](GError **e) { return atspi_text_get_text(text, 0, o, e); }));
        g_free(Call("GetText", [&](GError **e) { return atspi_text_get_text(text, o, -1, e); }));
        g_free(Call("GetText", [&](GError **e) { return atspi_text_get_text(text, o, 2, e); }));
        Call("GetCharacterAtOffset",
             [&](GError **e) { return atspi_text_get_character_at_offset(text, o, e); });
        for (AtspiTextBoundaryType b : boundaries) {
            // The three queries share one signature, so one loop calls them through a function
            // pointer. Seven offsets, seven boundaries and three directions make 147 calls for
            // each object with text.
            for (auto query : {atspi_text_get_text_at_offset, atspi_text_get_text_before_offset,
                               atspi_text_get_text_after_offset}) {
                AtspiTextRange *r =
                    Call("GetTextAtOffset", [&](GError **e) { return query(text, o, b, e); });
                // The range is a plain allocation that owns its string, so the content has to be
                // freed before the struct.
                if (r) {
                    g_free(r->content);
                    g_free(r);
                }
            }
        }
        g_free(Call("GetCharacterExtents", [&](GError **e) {
            return atspi_text_get_character_extents(text, o, ATSPI_COORD_TYPE_SCREEN, e);
        }));
        g_free(Call("GetRangeExtents", [&](GError **e) {
            return atspi_text_get_range_extents(text, 0, o, ATSPI_COORD_TYPE_WINDOW, e);
        }));
        // The attribute table is released inside the lambda, because it is of no interest outside.
        // The comparison is returned only to give Call a value to store; its result is not
        // checked.
        Call("GetAttributeRun", [&](GError **e) {
            gint start = 0, end = 0;
            GHashTable *attrs = atspi_text_get_attribute_run(text, o, FALSE, &start, &end, e);
            if (attrs)
                g_hash_table_unref(attrs);
            return start <= end;
        });
    }
    Call("GetCaretOffset", [&](GError **e) { return atspi_text_get_caret_offset(text, e); });
    const int selections =
        Call("GetNSelections", [&](GError **e) { return atspi_text_get_n_selections(text, e); });
    // With no selection these indices are -1, 0, 0 and 5, so none names an existing one; with one
    // selection index 0 does, and 1 is the first past the end.
    for (int i : {-1, 0, selections, 5})
        g_free(
            Call("GetSelection", [&](GError **e) { return atspi_text_get_selection(text, i, e); }));
    // What a reader may set: selections and the caret, clamped to the text.
    Call("SetSelection",
         [&](GError **e) { return atspi_text_set_selection(text, 0, 31, count + 1, e); });
    // The ends are given in reverse, 9 before 4, to see that the program copes with a range whose
    // start lies after its end.
    Call("AddSelection", [&](GError **e) { return atspi_text_add_selection(text, 9, 4, e); });
    Call("RemoveSelection", [&](GError **e) { return atspi_text_remove_selection(text, 3, e); });
    Call("RemoveSelection", [&](GError **e) { return atspi_text_remove_selection(text, 0, e); });
    for (int o : {-1, count + 1, INT_MAX / 2})
        Call("SetCaretOffset", [&](GError **e) { return atspi_text_set_caret_offset(text, o, e); });
    // Hit tests over a grid that reaches past the object.
    AtspiComponent *component = atspi_accessible_get_component_iface(a);
    // Asked without Call, since Component times the same query for the same object. Here the
    // rectangle only places the points and ranges below.
    AtspiRect *box = component
                         ? atspi_component_get_extents(component, ATSPI_COORD_TYPE_SCREEN, nullptr)
                         : nullptr;
    if (box) {
        // The ranges inside a rectangle: the object's own, and one reaching far past it.
        for (int grow : {0, 1 << 20}) {
            // A grow of 1048576 moves the corner that far up and left and adds twice as much to
            // each side, so the rectangle covers the object with a million pixels to spare all
            // round.
            GArray *ranges = Call("GetBoundedRanges", [&](GError **e) {
                return atspi_text_get_bounded_ranges(text, box->x - grow, box->y - grow,
                                                     box->width + 2 * grow, box->height + 2 * grow,
                                                     ATSPI_COORD_TYPE_SCREEN, ATSPI_TEXT_CLIP_NONE,
                                                     ATSPI_TEXT_CLIP_BOTH, e);
            });
            // The program answers no ranges, so there are no contents to free.
            if (ranges)
                g_array_free(ranges, TRUE);
        }
        // Steps of a sixth of the box, at least 4 pixels. A box 60 high is probed from y - 20 to y
        // + 80 in steps of 10, which makes 11 rows. The minimum matters: a box less than 6 pixels
        // high would otherwise give a step of 0 and a loop without end.
        for (int y = box->y - 20; y <= box->y + box->height + 20; y += std::max(4, box->height / 6))
            for (int x = box->x - 20; x <= box->x + box->width + 20;
                 x += std::max(4, box->width / 6))
                Call("GetOffsetAtPoint", [&](GError **e) {
                    return atspi_text_get_offset_at_point(text, x, y, ATSPI_COORD_TYPE_SCREEN, e);
                });
        g_free(box);
    }
    Unref(component);
    Unref(text);
}

// Asks for the object's screen rectangle, then tests points on a grid that starts 10 pixels
// outside it, so hits and misses are both asked for.
void Reader::Component(AtspiAccessible *a)
{
    AtspiComponent *component = atspi_accessible_get_component_iface(a);
    if (!component)
        return;
    AtspiRect *box = Call("GetExtents", [&](GError **e) {
        return atspi_component_get_extents(component, ATSPI_COORD_TYPE_SCREEN, e);
    });
    if (box) {
        // A quarter of each side, at least 8 pixels, which also keeps the loops moving when the
        // box has no size. A width of 20 gives columns at -10, -2, 6, 14, 22 and 30 from the left
        // edge.
        const int stepX = std::max(8, box->width / 4), stepY = std::max(8, box->height / 4);
        for (int y = box->y - 10; y <= box->y + box->height + 10; y += stepY) {
            for (int x = box->x - 10; x <= box->x + box->width + 10; x += stepX) {
                Call("Contains", [&](GError **e) {
                    return atspi_component_contains(component, x, y, ATSPI_COORD_TYPE_SCREEN, e);
                });
                // The object found comes with a reference of its own, and a point outside gives
                // null; Unref handles both.
                Unref(Call("GetAccessibleAtPoint", [&](GError **e) {
                    return atspi_component_get_accessible_at_point(component, x, y,
                                                                   ATSPI_COORD_TYPE_SCREEN, e);
                }));
            }
        }
        g_free(box);
    }
    Unref(component);
}

void Reader::Actions(AtspiAccessible *a)
{
    AtspiAction *action = atspi_accessible_get_action_iface(a);
    if (!action)
        return;
    const int n =
        Call("GetNActions", [&](GError **e) { return atspi_action_get_n_actions(action, e); });
    // With two actions these are -1, 0, 1, 2 and 3: both valid ones and three that name nothing.
    // With none, every index is out of range.
    for (int i : {-1, 0, n - 1, n, n + 1}) {
        g_free(Call("GetName",
                    [&](GError **e) { return atspi_action_get_action_name(action, i, e); }));
        g_free(Call("GetDescription",
                    [&](GError **e) { return atspi_action_get_action_description(action, i, e); }));
        g_free(Call("GetKeyBinding",
                    [&](GError **e) { return atspi_action_get_key_binding(action, i, e); }));
    }
    // No action is done: the walk would change what it walks. Indices that name none do
    // nothing.
    for (int i : {-1, n, n + 5})
        Call("DoAction", [&](GError **e) { return atspi_action_do_action(action, i, e); });
    Unref(action);
}

void Reader::Relations(AtspiAccessible *a)
{
    // The array holds pointers to relations, and each relation carries its own reference.
    GArray *relations =
        Call("GetRelationSet", [&](GError **e) { return atspi_accessible_get_relation_set(a, e); });
    if (!relations)
        return;
    for (guint i = 0; i < relations->len; ++i) {
        AtspiRelation *r = g_array_index(relations, AtspiRelation *, i);
        for (int t = 0; t < atspi_relation_get_n_targets(r); ++t) {
            AtspiAccessible *target = atspi_relation_get_target(r, t);
            // Asking the target's name checks that a relation leads to an object that still
            // answers, not just to a stored path.
            if (target)
                g_free(Call("GetName",
                            [&](GError **e) { return atspi_accessible_get_name(target, e); }));
            Unref(target);
        }
        // Freeing the array releases only its storage, so each relation has to be released here
        // first.
        g_object_unref(r);
    }
    g_array_free(relations, TRUE);
}

// Visits the object, then its children, depth first. The interface checks come before the child
// count is read, so that count reflects the tree after they ran.
void Reader::Walk(const Node &n, int depth)
{
    // The root is at depth 0, so at most 13 levels are visited. The bound also ends the walk if
    // the tree ever led back into itself.
    if (depth > 12)
        return;
    ++objects;
    AtspiAccessible *a = n.get();
    g_free(Call("GetName", [&](GError **e) { return atspi_accessible_get_name(a, e); }));
    g_free(
        Call("GetDescription", [&](GError **e) { return atspi_accessible_get_description(a, e); }));
    Call("GetRole", [&](GError **e) { return atspi_accessible_get_role(a, e); });
    // This getter takes no error slot, so it is neither timed nor counted; it only has to be
    // survived.
    Unref(atspi_accessible_get_state_set(a));
    Text(a);
    Component(a);
    Actions(a);
    Relations(a);
    const int count =
        Call("GetChildCount", [&](GError **e) { return atspi_accessible_get_child_count(a, e); });
    // Three indices that name no child: just before the first, just past the last, and further
    // out. Whatever comes back is released.
    for (int i : {-1, count, count + 3})
        Unref(Call("GetChildAtIndex",
                   [&](GError **e) { return atspi_accessible_get_child_at_index(a, i, e); }));
    for (int i = 0; i < count; ++i) {
        Node child = Hold(Call("GetChildAtIndex", [&](GError **e) {
            return atspi_accessible_get_child_at_index(a, i, e);
        }));
        if (!child)
            continue;
        const QString name = Take(atspi_accessible_get_name(child.get(), nullptr));
        Node parent = Hold(Call(
            "GetParent", [&](GError **e) { return atspi_accessible_get_parent(child.get(), e); }));
        const int index = Call("GetIndexInParent", [&](GError **e) {
            return atspi_accessible_get_index_in_parent(child.get(), e);
        });
        // Parent and child must agree in both directions: child i has to name this object as its
        // parent and i as its index. The parent is compared by pointer, which relies on libatspi
        // giving the same proxy for the same remote object.
        if (parent.get() != a || index != i)
            family << QStringLiteral("%1: parent %2, index %3 of %4")
                          .arg(name, parent.get() == a ? QStringLiteral("right")
                                                       : QStringLiteral("wrong"))
                          .arg(index)
                          .arg(i);
        Walk(child, depth + 1);
    }
}

// Polls the condition every 50 ms, running the event loop in between. It is tested at least once,
// and the time is checked only after it fails, so a condition that blocks can overrun the timeout.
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

QString Name(const Node &n) { return Take(atspi_accessible_get_name(n.get(), nullptr)); }

// Returns the first object with exactly this name, a parent before its children and siblings in
// order, or a null Node. The root must not be null. Names that change with the state, such as a
// highlighted one, are found only while that state lasts.
Node Find(const Node &root, const QString &name)
{
    if (Name(root) == name)
        return root;
    const int count = atspi_accessible_get_child_count(root.get(), nullptr);
    for (int i = 0; i < count; ++i) {
        if (Node child = Hold(atspi_accessible_get_child_at_index(root.get(), i, nullptr)))
            if (Node found = Find(child, name))
                return found;
    }
    return nullptr;
}

// Does the object's first action, as a screen reader would, without mouse or keys. A null Node or
// one without actions gives false, so Press(Find(...)) inside a QVERIFY also reports an object
// that was not found.
bool Press(const Node &n)
{
    AtspiAction *action = n ? atspi_accessible_get_action_iface(n.get()) : nullptr;
    if (!action)
        return false;
    const bool ok = atspi_action_do_action(action, 0, nullptr);
    g_object_unref(action);
    return ok;
}

// Asks for keyboard focus through the accessibility interface, so that the keys sent afterwards
// reach this object. Like Press, it answers false for a null Node.
bool Focus(const Node &n)
{
    AtspiComponent *c = n ? atspi_accessible_get_component_iface(n.get()) : nullptr;
    if (!c)
        return false;
    const bool ok = atspi_component_grab_focus(c, nullptr);
    g_object_unref(c);
    return ok;
}
} // namespace

// Qt Test runs the slots in the order declared, and all share one running program. hugeRanges
// therefore starts from the state that everyQueryInEveryState left, with the code editor open;
// reordering them would take away the text it measures.
class TestE2EHostile : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void everyQueryInEveryState();
    void hugeRanges();

private:
    void WalkNow(const char *state);

    X11Driver x_;
    QProcess bus_, app_;
    QTemporaryDir runtime_;
    // The first child of the program's application object, and the root of every walk and search.
    // It stays valid for as long as the program runs.
    Node frame_;
};

// Builds a private session: an X server, a session bus, then the program, and finally a connection
// to its accessibility tree. The order is fixed, because each part needs the address or display of
// those before it.
void TestE2EHostile::initTestCase()
{
    const QString missing = e2e::MissingTool({"Xvfb", "xdotool", "dbus-daemon"});
    E2E_REQUIRE_TOOL(missing.isEmpty(), QStringLiteral("%1 is not installed").arg(missing));
    // The session bus starts the accessibility bus on demand from this service file; without it
    // the program's objects could never be reached.
    E2E_REQUIRE_TOOL(
        QFileInfo::exists(QStringLiteral("/usr/share/dbus-1/services/org.a11y.Bus.service")),
        QStringLiteral("at-spi2-core is not installed"));
    QVERIFY2(QFileInfo(QStringLiteral(QUILLMERE_PATH)).isExecutable(), QUILLMERE_PATH);
    QVERIFY2(x_.Start(), "Xvfb did not start");
    DieWithParent(bus_);
    bus_.setStandardErrorFile(QProcess::nullDevice());
    bus_.start(QStringLiteral("dbus-daemon"),
               {QStringLiteral("--session"), QStringLiteral("--nofork"),
                QStringLiteral("--print-address=1")});
    QByteArray out;
    QElapsedTimer t;
    t.start();
    // The address may arrive in pieces, so output is gathered until a whole line is there. The
    // loop also ends after about 10 s or when the daemon exits; then there is no newline, the part
    // taken from out is empty and the check below fails.
    while (!out.contains('\n') && t.elapsed() < 10000 && bus_.state() != QProcess::NotRunning) {
        bus_.waitForReadyRead(200);
        out += bus_.readAllStandardOutput();
    }
    const QString bus = QString::fromUtf8(out.left(out.indexOf('\n')).trimmed());
    QVERIFY2(!bus.isEmpty(), "dbus-daemon did not report its address");
    QProcessEnvironment env = x_.Env();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus);
    // Makes Qt set up its accessibility bridge even though no assistive technology has announced
    // itself on this fresh bus.
    env.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime_.path());
    env.remove(QStringLiteral("QT_ACCESSIBILITY"));
    // This process is the reader and must be on the same bus as the program, so its own
    // environment is changed too, and before atspi_init, which looks the bus up. Without DISPLAY,
    // libatspi asks the session bus for the address and not an X display, which might belong to
    // the user's desktop.
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus.toUtf8());
    qunsetenv("DISPLAY");
    QCOMPARE(atspi_init(), 0);

    DieWithParent(app_);
    app_.setProcessEnvironment(env);
    // Whatever it prints is kept, to be checked: nothing may be printed.
    app_.setProcessChannelMode(QProcess::MergedChannels);
    app_.start(QStringLiteral(QUILLMERE_PATH), {});
    QVERIFY(app_.waitForStarted(5000));
    // The program registers some time after it starts, so the desktop's children are searched
    // again and again until one bears its name and has a first child.
    QVERIFY2(WaitFor([this] {
                 Node desktop = Hold(atspi_get_desktop(0));
                 const int n = atspi_accessible_get_child_count(desktop.get(), nullptr);
                 for (int i = 0; i < n; ++i) {
                     Node app =
                         Hold(atspi_accessible_get_child_at_index(desktop.get(), i, nullptr));
                     if (!app || Name(app).compare(QLatin1String("quillmere"), Qt::CaseInsensitive))
                         continue;
                     // Turns off libatspi's cache for this application. Otherwise repeated queries
                     // could be answered from the client's own memory and never reach the program.
                     atspi_accessible_set_cache_mask(app.get(), ATSPI_CACHE_NONE);
                     if (atspi_accessible_get_child_count(app.get(), nullptr) > 0)
                         frame_ = Hold(atspi_accessible_get_child_at_index(app.get(), 0, nullptr));
                 }
                 return frame_ != nullptr;
             }),
             "the program did not show up on the accessibility bus");
}

// The reference is dropped while the program still runs, and the bus is stopped last because both
// sides talk over it. Escape is given a limited time to end the program before it is killed.
void TestE2EHostile::cleanupTestCase()
{
    frame_.reset();
    if (app_.state() == QProcess::Running) {
        x_.Key(QStringLiteral("Escape"));
        if (!app_.waitForFinished(e2e::kEscExitMs))
            app_.kill();
    }
    Stop(bus_);
}

// Walks the whole tree once and then checks the results, first that the program is still alive,
// since after a crash the other findings would only be consequences.
void TestE2EHostile::WalkNow(const char *state)
{
    Reader reader;
    reader.Walk(frame_, 0);
    qInfo("%s: %d objects, %d calls, the slowest %lld ms", state, reader.objects, reader.calls,
          reader.slowest);
    QVERIFY2(app_.state() == QProcess::Running, state);
    QVERIFY2(reader.slow.isEmpty(), qPrintable(reader.slow.join('\n')));
    QVERIFY2(reader.family.isEmpty(), qPrintable(reader.family.join('\n')));
    // A nearly empty tree would pass every other check without testing anything, so a minimum size
    // is required.
    QVERIFY(reader.objects > 20);
    // Reading empties the buffer, so any output is blamed on the state in which it appeared.
    const QByteArray printed = app_.readAll();
    QVERIFY2(printed.isEmpty(), printed.constData());
}

void TestE2EHostile::everyQueryInEveryState()
{
    WalkNow("at start");

    // The description box focused: Tab to TIterator, which shows it, and on into it.
    QVERIFY(x_.Key(QStringLiteral("Tab")));
    QVERIFY(x_.Key(QStringLiteral("Tab")));
    QTest::qWait(300);
    WalkNow("description box focused");

    // Pinned: the lit class pressed.
    QVERIFY(Press(Find(frame_, QStringLiteral("TIterator class, highlighted"))));
    QTest::qWait(200);
    WalkNow("pinned");

    // The top zoom level with the code editor open, all pressed as a reader presses.
    const Node zoomIn = Find(frame_, QStringLiteral("Click here to simulate zoom in"));
    // The same Node is pressed twice and used again for focus further down; it stays usable
    // because it refers to the remote object, not to a position in the tree.
    QVERIFY(Press(zoomIn));
    QVERIFY(Press(zoomIn));
    QVERIFY(Press(Find(frame_, QStringLiteral("Reset;"))));
    QTest::qWait(300);
    WalkNow("zoom level 3 with the code editor open");

    // The editor's text edited: longer, then shorter than a reader last read it.
    const Node editor = Find(frame_, QStringLiteral("Code editor"));
    QVERIFY(Focus(editor));
    QTest::qWait(200);
    // Typed as real key events, so the text changes by the same path as for a user, not through
    // the accessibility interface.
    for (const char *key : {"End", "x", "y", "Return", "z", "ctrl+Home", "Delete", "Delete"})
        QVERIFY(x_.Key(QLatin1String(key)));
    QTest::qWait(300);
    WalkNow("the editor's text edited");

    // Panned: out of the editor, arrows on a zoom button move the view.
    QVERIFY(Focus(zoomIn));
    QTest::qWait(200);
    for (int i = 0; i < 15; ++i)
        QVERIFY(x_.Key(QStringLiteral("Left")));
    for (int i = 0; i < 5; ++i)
        QVERIFY(x_.Key(QStringLiteral("Down")));
    // A longer wait than after the other steps, as twenty arrow presses have to take effect before
    // positions are read.
    QTest::qWait(1000);
    WalkNow("panned");
}

// Qt's bridge answered a range's extents by asking every offset from its start to its end, before
// the text interface could bound it: 0..INT_MAX kept the program busy for most of a minute.
// Each range is answered within 2 s, the ranges reaching past the text as the text's own.
void TestE2EHostile::hugeRanges()
{
    std::vector<Node> texts;
    // A std::function, because the lambda has to call itself by name. It gathers every object that
    // offers text, down to the same depth as Walk.
    const std::function<void(const Node &, int)> collect = [&](const Node &n, int depth) {
        if (AtspiText *text = atspi_accessible_get_text_iface(n.get())) {
            texts.push_back(n);
            g_object_unref(text);
        }
        const int count = atspi_accessible_get_child_count(n.get(), nullptr);
        for (int i = 0; depth < 12 && i < count; ++i)
            if (Node child = Hold(atspi_accessible_get_child_at_index(n.get(), i, nullptr)))
                collect(child, depth + 1);
    };
    collect(frame_, 0);
    QVERIFY2(texts.size() >= 2, "the description box and the code editor offer no text");
    // Waited for far past the 2 s allowed, so that a slow answer is measured, not cut short.
    atspi_set_timeout(120000, 120000);
    struct Range {
        int start, end;
        bool whole; // answered as the whole text, else as nothing
    };
    // An end past the text is cut to its length and a start of -1 is taken as 0, so the first and
    // third ranges equal the whole text. The second starts beyond any text and must come back
    // without size.
    const Range ranges[] = {{0, INT_MAX, true}, {INT_MAX - 1, INT_MAX, false}, {-1, INT_MAX, true}};
    QStringList wrong;
    bool shown = false;
    for (const Node &n : texts) {
        AtspiText *text = atspi_accessible_get_text_iface(n.get());
        const int count = atspi_text_get_character_count(text, nullptr);
        const QString name = Name(n);
        for (AtspiCoordType coords : {ATSPI_COORD_TYPE_SCREEN, ATSPI_COORD_TYPE_WINDOW}) {
            // The yardstick: the extents of exactly 0..count, asked anew for each coordinate type
            // because the two differ by the window's position.
            AtspiRect *all = atspi_text_get_range_extents(text, 0, count, coords, nullptr);
            for (const Range &r : ranges) {
                QElapsedTimer t;
                t.start();
                GError *error = nullptr;
                AtspiRect *box = atspi_text_get_range_extents(text, r.start, r.end, coords, &error);
                const qint64 ms = t.elapsed();
                qInfo("%s, %d characters: extents of %d..%d answered in %lld ms: %d, %d, %d x %d",
                      qPrintable(name), count, r.start, r.end, ms, box ? box->x : 0,
                      box ? box->y : 0, box ? box->width : 0, box ? box->height : 0);
                // Text that is not on display may have empty extents, and then a huge range would
                // match the whole text trivially. At least one answer with a real size is needed
                // for the comparison to mean something.
                shown = shown || (box && box->width > 0 && box->height > 0);
                const QString what = QStringLiteral("%1 (%2 characters), %3..%4")
                                         .arg(name)
                                         .arg(count)
                                         .arg(r.start)
                                         .arg(r.end);
                if (ms > 2000 || error || !box || !all) {
                    wrong << QStringLiteral("%1: %2 ms, %3")
                                 .arg(what)
                                 .arg(ms)
                                 .arg(QString::fromUtf8(error ? error->message : "no answer"));
                } else {
                    const bool empty = box->width <= 0 && box->height <= 0;
                    const bool whole = box->x == all->x && box->y == all->y
                                       && box->width == all->width && box->height == all->height;
                    // A range marked whole must match the yardstick in all four values; the other
                    // must have neither width nor height, wherever it is placed.
                    if (r.whole ? !whole : !empty)
                        wrong << QStringLiteral("%1: (%2, %3, %4 x %5), the whole text (%6, %7, "
                                                "%8 x %9)")
                                     .arg(what)
                                     .arg(box->x)
                                     .arg(box->y)
                                     .arg(box->width)
                                     .arg(box->height)
                                     .arg(all->x)
                                     .arg(all->y)
                                     .arg(all->width)
                                     .arg(all->height);
                }
                if (error)
                    g_error_free(error);
                g_free(box);
            }
            g_free(all);
        }
        Unref(text);
    }
    QVERIFY2(app_.state() == QProcess::Running, "the program died");
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join('\n')));
    // The code editor is open: the whole of its text has extents, which the huge ranges match.
    QVERIFY(shown);
    const QByteArray printed = app_.readAll();
    QVERIFY2(printed.isEmpty(), printed.constData());
}

// A main without a GUI application: this process only drives the program from outside and has no
// DISPLAY of its own once initTestCase has run.
QTEST_GUILESS_MAIN(TestE2EHostile)
#include "tst_e2e_hostile.moc"
