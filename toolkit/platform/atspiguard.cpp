#include "atspiguard.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <algorithm>

QRect RangeExtents(QAccessibleTextInterface *text, int start, int end)
{
    if (!text)
        return {};
    const int n = text->characterCount();
    if (end == -1)
        end = n;
    start = std::clamp(start, 0, n);
    end = std::clamp(end, 0, n);
    QRect box;
    for (int i = start; i < end; ++i)
        box |= text->characterRect(i);
    return box;
}

#ifdef QUILLMERE_HAVE_DBUS
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QPointer>
#include <QTimer>

// A range of text as AT-SPI's GetBoundedRanges answers it: (start, end, text, value).
struct AtspiBoundedRange {
    int start = 0;
    int end = 0;
    QString content;
    // Never null: a null variant cannot be written, not even to learn the signature.
    QDBusVariant value{QVariant(QString())};
};
Q_DECLARE_METATYPE(AtspiBoundedRange)

QDBusArgument &operator<<(QDBusArgument &a, const AtspiBoundedRange &r)
{
    a.beginStructure();
    a << r.start << r.end << r.content << r.value;
    a.endStructure();
    return a;
}
const QDBusArgument &operator>>(const QDBusArgument &a, AtspiBoundedRange &r)
{
    a.beginStructure();
    a >> r.start >> r.end >> r.content >> r.value;
    a.endStructure();
    return a;
}

namespace {
// Where Qt's bridge speaks: its own connection to the accessibility bus, and the path under
// which its one object answers for every accessible object.
const QString kConnection = QStringLiteral("a11y");
const QString kPath = QStringLiteral("/org/a11y/atspi/accessible");
const QString kRoot = QStringLiteral("/org/a11y/atspi/accessible/root");
// AT-SPI's coordinate types.
constexpr uint kCoordWindow = 1;
constexpr uint kCoordParent = 2;

QAccessibleInterface *FromPath(const QString &path)
{
    if (path == kRoot)
        return QAccessible::queryAccessibleInterface(qApp);
    if (!path.startsWith(kPath + QLatin1Char('/')))
        return nullptr;
    bool ok = false;
    const QAccessible::Id id = path.mid(kPath.size() + 1).toUInt(&ok);
    return ok && id != 0 ? QAccessible::accessibleInterface(id) : nullptr;
}

// Screen coordinates as the bridge turns them into the reader's: relative to the object's
// window (or dialog), or to its parent; anything else stays on the screen.
QRect FromScreen(QAccessibleInterface *object, const QRect &r, uint coordType)
{
    QAccessibleInterface *upper = nullptr;
    if (coordType == kCoordWindow) {
        upper = object;
        while (upper && upper->role() != QAccessible::Window
               && upper->role() != QAccessible::Dialog)
            upper = upper->parent();
    } else if (coordType == kCoordParent) {
        upper = object->parent();
    }
    return upper ? r.translated(-upper->rect().topLeft()) : r;
}

class TAtspiGuard : public QDBusVirtualObject {
public:
    explicit TAtspiGuard(QDBusVirtualObject *bridge) : QDBusVirtualObject(qApp), bridge_(bridge) {}

    QString introspect(const QString &path) const override
    {
        return bridge_ ? bridge_->introspect(path) : QString();
    }

    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        const bool text = message.type() == QDBusMessage::MethodCallMessage
                          && message.interface() == QLatin1String("org.a11y.atspi.Text");
        // Qt 6.4 cannot write its answer (its list type is not registered) and sends none: the
        // reader waited for its timeout. The bridge has no ranges to give, so none are given.
        if (text && message.member() == QLatin1String("GetBoundedRanges")
            && message.signature() == QLatin1String("iiiiuuu")) {
            // The element before the list, whose writer looks the element up.
            static const bool registered =
                qDBusRegisterMetaType<AtspiBoundedRange>().isValid()
                && qDBusRegisterMetaType<QList<AtspiBoundedRange>>().isValid();
            Q_UNUSED(registered);
            return connection.send(
                message.createReply(QVariant::fromValue(QList<AtspiBoundedRange>())));
        }
        if (text && message.member() == QLatin1String("GetRangeExtents")
            && message.signature() == QLatin1String("iiu"))
            if (QAccessibleInterface *object = FromPath(message.path()))
                if (object->isValid() && object->textInterface()) {
                    const QList<QVariant> a = message.arguments();
                    QRect box =
                        RangeExtents(object->textInterface(), a.at(0).toInt(), a.at(1).toInt());
                    // Qt's bridge says "nowhere" so for an empty range.
                    box = box.isNull() ? QRect(-1, -1, 0, 0)
                                       : FromScreen(object, box, a.at(2).toUInt());
                    return connection.send(message.createReply(
                        QList<QVariant>{box.x(), box.y(), box.width(), box.height()}));
                }
        return bridge_ && bridge_->handleMessage(message, connection);
    }

private:
    // The bridge's own object, which answers everything else; the bridge owns it.
    QPointer<QDBusVirtualObject> bridge_;
};

TAtspiGuard *g_guard = nullptr;

// Puts the guard in front of the bridge's object once that is on the bus; true once it is
// there (or stands already).
bool TryInstall()
{
    if (g_guard)
        return true;
    QDBusConnection bus(kConnection);
    if (!bus.isConnected())
        return false;
    auto *bridge = qobject_cast<QDBusVirtualObject *>(bus.objectRegisteredAt(kPath));
    if (!bridge)
        return false;
    bus.unregisterObject(kPath, QDBusConnection::UnregisterNode);
    auto *guard = new TAtspiGuard(bridge);
    if (!bus.registerVirtualObject(kPath, guard, QDBusConnection::SubPath)) {
        // Leave the bridge as it was rather than answer nothing.
        bus.registerVirtualObject(kPath, bridge, QDBusConnection::SubPath);
        delete guard;
        return false;
    }
    g_guard = guard;
    return true;
}

// The bridge turns accessibility on and then registers its object in the same call: a look
// once the event loop is back finds it. A few more looks cover a bridge that takes longer;
// none is made while no reader listens.
void LookSoon(int attempt)
{
    QTimer::singleShot(attempt > 0 ? 200 : 0, qApp, [attempt] {
        if (!TryInstall() && QAccessible::isActive() && attempt < 10)
            LookSoon(attempt + 1);
    });
}

class TActivationWatch : public QAccessible::ActivationObserver {
public:
    void accessibilityActiveChanged(bool active) override
    {
        if (active)
            LookSoon(0);
    }
};
} // namespace

void InstallAtspiGuard()
{
    static TActivationWatch *watch = nullptr;
    if (watch || !qApp)
        return;
    watch = new TActivationWatch;
    QAccessible::installActivationObserver(watch);
    if (QAccessible::isActive())
        LookSoon(0);
}

bool AtspiGuardActive() { return g_guard != nullptr; }
#else
void InstallAtspiGuard() {}
bool AtspiGuardActive() { return false; }
#endif
