#pragma once
// The GNOME tests' one driver: a headless mutter of the test's own, with its session bus,
// pipewire and wireplumber, all run as the session's user, and the program as its Wayland
// client. Input goes through mutter's remote-desktop D-Bus interface, screenshots come from its
// screencast through PipeWire (gst-launch-1.0), the scale is set through DisplayConfig.
// Positions are logical pixels of the monitor in use (the first, unless the test picks another).

#include "processes.h"
#include "screenshots.h"
#include "session.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QFileInfo>
#include <QImage>
#include <QList>
#include <QMap>
#include <QObject>
#include <QProcess>
#include <QSize>
#include <QTest>
#include <QVariantMap>

#include <memory>

namespace e2e {
namespace mutter {

// ApplyMonitorsConfig's logical monitors: a(iiduba(ssa{sv}))
struct MonitorChoice {
    QString connector;
    QString mode;
    QVariantMap properties;
};
struct LogicalMonitor {
    int x = 0;
    int y = 0;
    double scale = 1;
    uint transform = 0;
    bool primary = true;
    QList<MonitorChoice> monitors;
};

inline QDBusArgument &operator<<(QDBusArgument &a, const MonitorChoice &m)
{
    a.beginStructure();
    a << m.connector << m.mode << m.properties;
    a.endStructure();
    return a;
}
inline const QDBusArgument &operator>>(const QDBusArgument &a, MonitorChoice &m)
{
    a.beginStructure();
    a >> m.connector >> m.mode >> m.properties;
    a.endStructure();
    return a;
}
inline QDBusArgument &operator<<(QDBusArgument &a, const LogicalMonitor &m)
{
    a.beginStructure();
    a << m.x << m.y << m.scale << m.transform << m.primary << m.monitors;
    a.endStructure();
    return a;
}
inline const QDBusArgument &operator>>(const QDBusArgument &a, LogicalMonitor &m)
{
    a.beginStructure();
    a >> m.x >> m.y >> m.scale >> m.transform >> m.primary >> m.monitors;
    a.endStructure();
    return a;
}

} // namespace mutter
} // namespace e2e

Q_DECLARE_METATYPE(e2e::mutter::MonitorChoice)
Q_DECLARE_METATYPE(e2e::mutter::LogicalMonitor)

namespace e2e {

// A QObject only to hear the screencast's PipeWireStreamAdded signal.
class MutterDriver : public QObject {
    Q_OBJECT
public:
    // Input goes through D-Bus and mutter before the program sees it.
    static constexpr int kSettle = 250;
    static constexpr quint32 kEscape = 0xff1b;
    static constexpr quint32 kShift = 0xffe1;
    static constexpr int kLeftButton = 0x110; // BTN_LEFT

    // The first tool this machine lacks, or an empty string. GStreamer's PipeWire source is
    // asked for once a desktop runs: HasPipeWireSource.
    static QString Missing()
    {
        return MissingForWaylandSession({"mutter", "pipewire", "wireplumber", "dbus-daemon",
                                         "gst-launch-1.0", "gst-inspect-1.0"});
    }

    // Starts the session bus, pipewire, wireplumber and mutter with `count` virtual monitors of
    // `monitor` device pixels side by side (one at `scale`; several stay at scale 1), and the
    // remote-desktop session with a screencast of each, the pointer drawn into it when
    // `pointerShown`. Returns what went wrong, or an empty string.
    QString Start(QSize monitor, int scale, int count = 1, bool pointerShown = false)
    {
        Stop();
        static const bool registered = [] {
            qDBusRegisterMetaType<mutter::MonitorChoice>();
            qDBusRegisterMetaType<QList<mutter::MonitorChoice>>();
            qDBusRegisterMetaType<mutter::LogicalMonitor>();
            qDBusRegisterMetaType<QList<mutter::LogicalMonitor>>();
            return true;
        }();
        Q_UNUSED(registered);

        session_ = std::make_unique<Session>();
        if (QString error = session_->InitForProgram(); !error.isEmpty())
            return error;
        const QString address = session_->StartBus(bus_);
        if (address.isEmpty())
            return QStringLiteral("the session bus did not start");
        if (!session_->Start(pipewire_, QStringLiteral("pipewire"), {})
            || !WaitFor(
                [this] {
                    return QFileInfo::exists(session_->RuntimePath(QStringLiteral("pipewire-0")));
                },
                20000, [this] { return pipewire_.state() == QProcess::Running; })
            || !session_->Start(wireplumber_, QStringLiteral("wireplumber"), {}))
            return QStringLiteral("pipewire did not start");
        const QString display = QStringLiteral("wayland-mutter");
        QStringList args{QStringLiteral("--headless"), QStringLiteral("--wayland"),
                         QStringLiteral("--no-x11"),
                         QStringLiteral("--wayland-display=") + display};
        for (int i = 0; i < count; ++i)
            args << QStringLiteral("--virtual-monitor")
                 << QStringLiteral("%1x%2").arg(monitor.width()).arg(monitor.height());
        if (!session_->Start(mutter_, QStringLiteral("mutter"), args))
            return QStringLiteral("mutter did not start");
        session_->Env().insert(QStringLiteral("WAYLAND_DISPLAY"), display);

        // A connection name of its own for each mutter: Qt keeps a name's connection.
        static int connections = 0;
        busName_ = QStringLiteral("mutter-%1").arg(++connections);
        QDBusConnection bus = QDBusConnection::connectToBus(address, busName_);
        if (!bus.isConnected())
            return QStringLiteral("cannot connect to the session bus: ")
                   + bus.lastError().message();
        const bool up = WaitFor(
            [&] {
                return QFileInfo::exists(session_->RuntimePath(display))
                       && bus.interface()->isServiceRegistered(kMutter
                                                               + QStringLiteral(".DisplayConfig"))
                       && bus.interface()->isServiceRegistered(kMutter
                                                               + QStringLiteral(".RemoteDesktop"));
            },
            60000, [this] { return mutter_.state() == QProcess::Running; });
        if (!up)
            return QStringLiteral("mutter did not come up, see ")
                   + session_->LogPath(QStringLiteral("mutter.log"));
        device_ = monitor;
        if (count == 1) {
            if (QString error = SetScale(scale); !error.isEmpty())
                return error;
        } else {
            scale_ = 1;
        }
        return StartRemoteDesktop(count, pointerShown);
    }

    // Stops mutter and its helpers (the program is the test's to stop).
    void Stop()
    {
        if (!busName_.isEmpty()) {
            QDBusConnection::disconnectFromBus(busName_);
            busName_.clear();
        }
        e2e::Stop(mutter_);
        e2e::Stop(wireplumber_);
        e2e::Stop(pipewire_);
        e2e::Stop(bus_);
        node_ = 0;
        scale_ = 0;
        nodes_.clear();
        streams_.clear();
    }

    // The scale mutter runs at; 0 when it is not running.
    int Scale() const { return scale_; }

    // Input and screenshots go to monitor `i`, counted from the left.
    void UseMonitor(int i)
    {
        stream_ = streams_.value(i);
        node_ = nodes_.value(i);
    }
    // Monitor i's screenshot, whichever monitor is in use.
    QImage ShotOf(int i)
    {
        const uint inUse = node_;
        node_ = nodes_.value(i);
        QImage s = Shot();
        node_ = inUse;
        return s;
    }

    // Whether GStreamer reads PipeWire here (gstreamer1.0-pipewire). Asking also fills the
    // session user's GStreamer registry, which the screenshots need.
    bool HasPipeWireSource() const
    {
        return session_
               && session_->Run(QStringLiteral("gst-inspect-1.0"), {QStringLiteral("pipewiresrc")},
                                nullptr, 60000);
    }

    // Sets the monitor's scale through DisplayConfig, for this mutter's life. Returns what
    // went wrong, or an empty string.
    QString SetScale(int scale)
    {
        const QString display = kMutter + QStringLiteral(".DisplayConfig");
        const QString path = QStringLiteral("/org/gnome/Mutter/DisplayConfig");
        const QDBusMessage state = Call(path, display, QStringLiteral("GetCurrentState"));
        if (state.type() != QDBusMessage::ReplyMessage || state.arguments().size() < 2)
            return QStringLiteral("GetCurrentState: ") + state.errorMessage();
        // The one virtual monitor: a((ssss)a(siiddada{sv})a{sv}), and its current mode.
        QString connector;
        QString mode;
        const auto monitors = state.arguments().at(1).value<QDBusArgument>();
        monitors.beginArray();
        while (!monitors.atEnd()) {
            monitors.beginStructure();
            QString vendor;
            QString product;
            QString serial;
            monitors.beginStructure();
            monitors >> connector >> vendor >> product >> serial;
            monitors.endStructure();
            monitors.beginArray();
            while (!monitors.atEnd()) {
                QString id;
                int width = 0;
                int height = 0;
                double refresh = 0;
                double preferredScale = 0;
                QList<double> scales;
                QVariantMap properties;
                monitors.beginStructure();
                monitors >> id >> width >> height >> refresh >> preferredScale >> scales
                    >> properties;
                monitors.endStructure();
                if (properties.value(QStringLiteral("is-current")).toBool())
                    mode = id;
            }
            monitors.endArray();
            QVariantMap properties;
            monitors >> properties;
            monitors.endStructure();
        }
        monitors.endArray();
        if (connector.isEmpty() || mode.isEmpty())
            return QStringLiteral("no current monitor mode");
        mutter::LogicalMonitor logical;
        logical.scale = scale;
        logical.monitors = {{connector, mode, {}}};
        const QDBusMessage applied =
            Call(path, display, QStringLiteral("ApplyMonitorsConfig"),
                 {state.arguments().at(0), 1U /* temporary */,
                  QVariant::fromValue(QList<mutter::LogicalMonitor>{logical}), QVariantMap()});
        if (applied.type() != QDBusMessage::ReplyMessage)
            return QStringLiteral("ApplyMonitorsConfig: ") + applied.errorMessage();
        scale_ = scale;
        return {};
    }

    // Starts the program (app) and waits until it has painted, the pointer at rest.
    bool StartProgram(QProcess &app)
    {
        return session_->StartProgram(
            app, [this](QPoint p, bool settle) { return MoveTo(p, settle ? kSettle : 0); },
            [this] { return Shot(); });
    }
    // Starts the program (app) where the compositor places it, and waits until monitor
    // `shownOn` shows its start view (the bare workspace in the screen's middle).
    bool StartProgramOn(QProcess &app, int shownOn)
    {
        session_->PrepareWaylandClient(app, session_->Program());
        app.start();
        return app.waitForStarted(10000)
               && WaitUntilStill([this, shownOn] { return ShotOf(shownOn); }, 30000, 100,
                                 [](const QImage &s) {
                                     return !s.isNull() && s.pixel(640, 400) == kWorkspaceBg;
                                 });
    }
    // The program's Wayland requests and events go to path from its next start on.
    void LogProgramProtocol(const QString &path)
    {
        if (session_)
            session_->LogClientProtocol(path);
    }
    QString LogPath(const QString &name) const
    {
        return session_ ? session_->LogPath(name) : QString();
    }

    // Lets go of a held button and held keys first: a failed test may leave them held, and
    // the next program must not see them.
    void StopProgram(QProcess &app)
    {
        if (buttonHeld_)
            Button(false);
        for (const quint32 keysym : QList<quint32>(keysHeld_))
            Key(keysym, false);
        e2e::Stop(app);
    }

    QImage Shot()
    {
        QByteArray raw;
        const bool ok =
            session_->Run(QStringLiteral("gst-launch-1.0"),
                          {QStringLiteral("-q"), QStringLiteral("pipewiresrc"),
                           QStringLiteral("path=%1").arg(node_), QStringLiteral("num-buffers=1"),
                           QStringLiteral("!"), QStringLiteral("videoconvert"), QStringLiteral("!"),
                           QStringLiteral("video/x-raw,format=BGRx"), QStringLiteral("!"),
                           QStringLiteral("fdsink"), QStringLiteral("fd=1")},
                          &raw, 60000);
        const qsizetype bytes = qsizetype(device_.width()) * device_.height() * 4;
        if (!ok || raw.size() != bytes) {
            qWarning("screenshot: %lld bytes, %lld expected", static_cast<long long>(raw.size()),
                     static_cast<long long>(bytes));
            return {};
        }
        const QImage device(reinterpret_cast<const uchar *>(raw.constData()), device_.width(),
                            device_.height(), device_.width() * 4, QImage::Format_RGB32);
        return LogicalPixels(device, scale_).copy();
    }

    // ---- input, in logical pixels ----
    bool MoveTo(QPointF p, int settleMs = kSettle)
    {
        // The stream's coordinates are the monitor's device pixels.
        const bool ok = Notify(QStringLiteral("NotifyPointerMotionAbsolute"),
                               {stream_, p.x() * scale_, p.y() * scale_});
        QTest::qWait(settleMs);
        return ok;
    }
    // Moves the pointer as a device does: relative motion, which a confinement holds.
    bool MoveBy(QPointF d)
    {
        return Notify(QStringLiteral("NotifyPointerMotionRelative"), {d.x(), d.y()});
    }
    // Pushes the pointer far past the edges that direction points at.
    bool Push(QPoint direction)
    {
        const QPointF far = QPointF(direction) * 400.0;
        return Notify(QStringLiteral("NotifyPointerMotionRelative"), {far.x(), far.y()});
    }
    // The left button.
    bool Button(bool pressed)
    {
        buttonHeld_ = pressed;
        return Notify(QStringLiteral("NotifyPointerButton"), {kLeftButton, pressed});
    }
    bool Key(quint32 keysym, bool pressed)
    {
        if (pressed)
            keysHeld_.append(keysym);
        else
            keysHeld_.removeAll(keysym);
        return Notify(QStringLiteral("NotifyKeyboardKeysym"), {keysym, pressed});
    }
    // Pushes the pointer from `off` towards direction for holdMs, then moves it back.
    bool PushFor(QPoint off, QPoint direction, int holdMs)
    {
        if (!MoveTo(off, 0) || !Push(direction))
            return false;
        QTest::qWait(holdMs);
        return MoveTo(off);
    }
    // A screenshot takes seconds here: the pointer is pushed for a moment, taken off the edge
    // and the view looked at, until it has moved.
    QImage PushUntilMoved(QPoint off, QPoint direction, const QImage &before)
    {
        return e2e::PushUntilMoved(
            [this, off, direction](int holdMs) { return PushFor(off, direction, holdMs); },
            [this] { return Shot(); }, before);
    }

private slots:
    // The message tells which monitor's stream came up.
    void StreamAdded(uint node, const QDBusMessage &message)
    {
        const int i = streams_.indexOf(message.path());
        if (i >= 0)
            nodes_[i] = node;
    }

private:
    QDBusMessage Call(const QString &path, const QString &interface, const QString &method,
                      const QVariantList &args = {}, const QString &service = {})
    {
        QDBusMessage m = QDBusMessage::createMethodCall(service.isEmpty() ? interface : service,
                                                        path, interface, method);
        m.setArguments(args);
        return QDBusConnection(busName_).call(m, QDBus::Block, 20000);
    }
    // A call on the remote-desktop session; true when mutter answered without an error.
    bool Notify(const QString &method, const QVariantList &args)
    {
        return Call(rdSession_, kMutter + QStringLiteral(".RemoteDesktop.Session"), method, args,
                    kMutter + QStringLiteral(".RemoteDesktop"))
                   .type()
               == QDBusMessage::ReplyMessage;
    }

    // The monitors' connectors, from the left.
    QStringList Connectors()
    {
        const QDBusMessage state =
            Call(QStringLiteral("/org/gnome/Mutter/DisplayConfig"),
                 kMutter + QStringLiteral(".DisplayConfig"), QStringLiteral("GetCurrentState"));
        if (state.type() != QDBusMessage::ReplyMessage || state.arguments().size() < 3)
            return {};
        // The logical monitors: a(iiduba(ssss)a{sv})
        const auto logical = state.arguments().at(2).value<QDBusArgument>();
        QMap<int, QString> byX;
        logical.beginArray();
        while (!logical.atEnd()) {
            int x = 0;
            int y = 0;
            double scale = 1;
            uint transform = 0;
            bool primary = false;
            logical.beginStructure();
            logical >> x >> y >> scale >> transform >> primary;
            logical.beginArray();
            while (!logical.atEnd()) {
                QString connector;
                QString vendor;
                QString product;
                QString serial;
                logical.beginStructure();
                logical >> connector >> vendor >> product >> serial;
                logical.endStructure();
                byX.insert(x, connector);
            }
            logical.endArray();
            QVariantMap properties;
            logical >> properties;
            logical.endStructure();
        }
        logical.endArray();
        return byX.values();
    }

    QString StartRemoteDesktop(int count, bool pointerShown)
    {
        const QString rd = kMutter + QStringLiteral(".RemoteDesktop");
        const QString sc = kMutter + QStringLiteral(".ScreenCast");
        const QDBusMessage created = Call(QStringLiteral("/org/gnome/Mutter/RemoteDesktop"), rd,
                                          QStringLiteral("CreateSession"));
        if (created.type() != QDBusMessage::ReplyMessage)
            return QStringLiteral("RemoteDesktop.CreateSession: ") + created.errorMessage();
        rdSession_ = created.arguments().value(0).value<QDBusObjectPath>().path();
        const QDBusMessage id = Call(
            rdSession_, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
            {rd + QStringLiteral(".Session"), QStringLiteral("SessionId")}, rd);
        const QString sessionId =
            id.arguments().value(0).value<QDBusVariant>().variant().toString();
        const QDBusMessage cast = Call(
            QStringLiteral("/org/gnome/Mutter/ScreenCast"), sc, QStringLiteral("CreateSession"),
            {QVariantMap{{QStringLiteral("remote-desktop-session-id"), sessionId}}});
        if (cast.type() != QDBusMessage::ReplyMessage)
            return QStringLiteral("ScreenCast.CreateSession: ") + cast.errorMessage();
        // One monitor: its stream, as the default monitor (no connector named). Several: one
        // stream each, from the left.
        const QStringList connectors = count == 1 ? QStringList{QString()} : Connectors();
        if (connectors.size() != count)
            return QStringLiteral("mutter shows %1 monitors, not %2")
                .arg(connectors.size())
                .arg(count);
        for (const QString &connector : connectors) {
            // Without the pointer's arrow (cursor mode 0), or with it drawn in (1).
            const QDBusMessage recorded =
                Call(cast.arguments().value(0).value<QDBusObjectPath>().path(),
                     sc + QStringLiteral(".Session"), QStringLiteral("RecordMonitor"),
                     {connector, QVariantMap{{QStringLiteral("cursor-mode"),
                                              QVariant::fromValue(pointerShown ? 1U : 0U)}}},
                     sc);
            if (recorded.type() != QDBusMessage::ReplyMessage)
                return QStringLiteral("RecordMonitor: ") + recorded.errorMessage();
            streams_ << recorded.arguments().value(0).value<QDBusObjectPath>().path();
            nodes_ << 0;
            QDBusConnection(busName_).connect(
                QString(), streams_.last(), sc + QStringLiteral(".Stream"),
                QStringLiteral("PipeWireStreamAdded"), this, SLOT(StreamAdded(uint, QDBusMessage)));
        }
        const QDBusMessage started =
            Call(rdSession_, rd + QStringLiteral(".Session"), QStringLiteral("Start"), {}, rd);
        if (started.type() != QDBusMessage::ReplyMessage)
            return QStringLiteral("RemoteDesktop.Session.Start: ") + started.errorMessage();
        if (!WaitFor([this] { return !nodes_.contains(0U); }, 20000))
            return QStringLiteral("the screencast stream did not start");
        UseMonitor(0);
        // The headless seat gets a keyboard with the first injected key, which is itself lost.
        if (!Key(kShift, true) || !Key(kShift, false))
            return QStringLiteral("the first key did not reach mutter");
        return {};
    }

    const QString kMutter = QStringLiteral("org.gnome.Mutter");

    std::unique_ptr<Session> session_;
    QProcess bus_;
    QProcess pipewire_;
    QProcess wireplumber_;
    QProcess mutter_;
    QString busName_;
    QString rdSession_;
    QString stream_; // the monitor in use
    uint node_ = 0;
    QStringList streams_; // each monitor's, from the left
    QList<uint> nodes_;
    int scale_ = 0;
    QSize device_;
    bool buttonHeld_ = false;
    QList<quint32> keysHeld_;
};

} // namespace e2e
