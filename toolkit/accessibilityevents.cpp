#include "accessibilityevents.h"

#include <algorithm>

#include <QAccessible>
#include <QEvent>
#include <QTimer>
#include <QVariant>

#ifdef QUILLMERE_HAVE_DBUS
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>

// The application a state change comes from, as AT-SPI's events name it: (bus name, root).
struct AtspiApplicationReference {
    QString service;
    QDBusObjectPath path;
};
Q_DECLARE_METATYPE(AtspiApplicationReference)

QDBusArgument &operator<<(QDBusArgument &a, const AtspiApplicationReference &r)
{
    a.beginStructure();
    a << r.service << r.path;
    a.endStructure();
    return a;
}
const QDBusArgument &operator>>(const QDBusArgument &a, AtspiApplicationReference &r)
{
    a.beginStructure();
    a >> r.service >> r.path;
    a.endStructure();
    return a;
}
#endif

namespace {
AccessibilitySink g_sink = nullptr;
bool (*g_reported)(const QWidget *) = nullptr;
// What assistive technology was last told of a control's showing, kept on the control.
constexpr char kToldShowing[] = "quillmereToldShowing";
constexpr char kCheckPending[] = "quillmereShowingCheckPending";

void Send(QAccessibleEvent *event)
{
    if (g_sink)
        g_sink(event);
    else
        QAccessible::updateAccessibility(event);
}

// Only while someone listens: the check walks every control of the window.
bool Listening() { return g_sink || QAccessible::isActive(); }

// Qt's bridge gives a control "visible" and "showing" together but tells a reader only of
// changes of "showing", and libatspi keeps the "visible" it read first: a control first met
// hidden or out of view (the zoomed class's member rows) stayed "not visible" for good, and
// Orca's flat review passed it by. The change is told here, on Qt's own accessibility bus
// connection, as the bridge tells the others.
void TellVisible(QWidget *control)
{
#ifdef QUILLMERE_HAVE_DBUS
    QDBusConnection bus(QStringLiteral("a11y"));
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(control);
    if (g_sink || !bus.isConnected() || !iface)
        return;
    static const QMetaType registered = qDBusRegisterMetaType<AtspiApplicationReference>();
    Q_UNUSED(registered);
    const QString path = QStringLiteral("/org/a11y/atspi/accessible/")
                         + QString::number(QAccessible::uniqueId(iface));
    QDBusMessage signal = QDBusMessage::createSignal(
        path, QStringLiteral("org.a11y.atspi.Event.Object"), QStringLiteral("StateChanged"));
    const AtspiApplicationReference app{
        bus.baseService(), QDBusObjectPath(QStringLiteral("/org/a11y/atspi/accessible/root"))};
    signal.setArguments({QStringLiteral("visible"), 1, 0,
                         QVariant::fromValue(QDBusVariant(QVariant(0))), QVariant::fromValue(app)});
    bus.send(signal);
#else
    Q_UNUSED(control);
#endif
}

void CheckShowing(QWidget *window)
{
    window->setProperty(kCheckPending, false);
    if (!g_reported || !Listening())
        return;
    for (QWidget *w : window->findChildren<QWidget *>()) {
        if (!g_reported(w))
            continue;
        const bool showing = w->isVisible() && OnScreen(w);
        const QVariant told = w->property(kToldShowing);
        if (told.isValid() && told.toBool() != showing) {
            if (showing)
                TellVisible(w);
            QAccessibleEvent event(w, showing ? QAccessible::ObjectShow : QAccessible::ObjectHide);
            Send(&event);
        }
        if (!told.isValid() || told.toBool() != showing)
            w->setProperty(kToldShowing, showing);
    }
}

// Once per event, however many controls moved in it: a pan step moves the whole workspace.
void ScheduleCheck(QWidget *control)
{
    QWidget *window = control->window();
    if (!window || window->property(kCheckPending).toBool() || !Listening())
        return;
    window->setProperty(kCheckPending, true);
    QTimer::singleShot(0, window, [window] { CheckShowing(window); });
}
} // namespace

void SetAccessibilitySink(AccessibilitySink sink) { g_sink = sink; }
void SendAccessibilityEvent(QAccessibleEvent *event) { Send(event); }
void SetShowingReported(bool (*reported)(const QWidget *)) { g_reported = reported; }

void NotifyTextChanged(QWidget *control, bool announce)
{
    QAccessibleEvent changed(control, QAccessible::NameChanged);
    Send(&changed);
    if (announce) {
        QAccessibleEvent alert(control, QAccessible::Alert);
        Send(&alert);
    }
}

void NotifyShowingChanged(QWidget *control)
{
    // Qt has just reported the control showing or not, wherever it lies.
    control->setProperty(kToldShowing, control->isVisible());
    ScheduleCheck(control);
}

void NotifyMoved(QWidget *control) { ScheduleCheck(control); }

void NotifyCheckedChanged(QWidget *control, QWidget *twin)
{
    for (QWidget *w : {control, twin}) {
        if (!w)
            continue;
        QAccessible::State changed;
        changed.checked = true;
        QAccessibleStateChangeEvent event(w, changed);
        Send(&event);
    }
}

QRect ShownPart(const QWidget *w)
{
    QRect r = w->rect();
    for (; !w->isWindow() && w->parentWidget(); w = w->parentWidget()) {
        r.translate(w->pos());
        r &= w->parentWidget()->rect();
    }
    return r.isEmpty() ? QRect() : r.translated(w->mapToGlobal(QPoint(0, 0)));
}

bool OnScreen(const QWidget *w) { return !ShownPart(w).isEmpty(); }

void Announce(QWidget *control, const QString &text)
{
    QWidget *window = control->window();
    auto *announcer = window->findChild<TAnnouncer *>(QString(), Qt::FindDirectChildrenOnly);
    if (!announcer)
        announcer = new TAnnouncer(window);
    announcer->Say(text);
}

TAnnouncer::TAnnouncer(QWidget *window) : QWidget(window)
{
    setObjectName(QStringLiteral("announcer"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    // One pixel, drawing nothing: a reader ignores an object without a place on screen. It
    // sits in the window's bottom-left corner, on the status strip: over the view, Qt would
    // no longer scroll the view's pixels but repaint all of it at every pan step.
    FollowWindow();
    // A child made after its window was shown would stay hidden, and a hidden object is not
    // spoken.
    show();
    window->installEventFilter(this);
}

void TAnnouncer::Say(const QString &text)
{
    setAccessibleName(text);
    QWidget *window = parentWidget();
    if (!window->isActiveWindow()) {
        pending_ = true;
        return;
    }
    pending_ = false;
    // Appearing is what a reader speaks a notification on: each message appears anew, told
    // as leaving and coming back into view (the object itself stays where it is).
    QAccessibleEvent gone(this, QAccessible::ObjectHide);
    Send(&gone);
    QAccessibleEvent back(this, QAccessible::ObjectShow);
    Send(&back);
}

void TAnnouncer::FollowWindow() { setGeometry(0, std::max(parentWidget()->height() - 1, 0), 1, 1); }

bool TAnnouncer::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::WindowActivate && pending_)
        Say(accessibleName());
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        FollowWindow();
    return QWidget::eventFilter(watched, event);
}
