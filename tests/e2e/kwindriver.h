#pragma once
// The KDE tests' one driver: a headless kwin_wayland of the test's own at scale 2 (a 1280x800
// logical screen of 2560x1600 device pixels), with its session bus, run as the session's user,
// and the program as its Wayland client. Input goes through KWin's fake-input protocol
// (quillmere-wlinput, run as the compositor's user); screenshots come from KWin's ScreenShot2
// D-Bus interface. Positions are logical pixels.

#include "processes.h"
#include "screenshots.h"
#include "session.h"
#include "waylandinput.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QList>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <thread>
#include <unistd.h>

namespace e2e {

class KwinDriver {
public:
    // Input goes through quillmere-wlinput and KWin before the program sees it.
    static constexpr int kSettle = 250;
    static constexpr int kScale = 2;
    static constexpr uint32_t kEscapeKey = 1; // evdev KEY_ESC

    // The first tool this machine lacks, or an empty string.
    static QString Missing() { return MissingForWaylandSession({"kwin_wayland", "dbus-daemon"}); }

    // Starts the session bus, KWin with `outputs` 1280x800 logical outputs side by side at
    // `scale`, and the fake-input client. Returns what went wrong, or an empty string.
    QString Start(int outputs = 1, int scale = kScale)
    {
        Stop();
        session_ = std::make_unique<Session>();
        if (QString error = session_->InitForProgram(); !error.isEmpty())
            return error;
        const QString address = session_->StartBus(bus_);
        if (address.isEmpty())
            return QStringLiteral("the session bus did not start");

        // The installed binary carries a file capability, which an unprivileged user may not
        // be allowed to take on (in a container, say); a plain copy has none.
        const QString kwin = session_->RuntimePath(QStringLiteral("kwin_wayland"));
        if (!QFile::copy(QStandardPaths::findExecutable(QStringLiteral("kwin_wayland")), kwin)
            || !QFile::setPermissions(kwin, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                | QFileDevice::ExeOwner | QFileDevice::ReadOther
                                                | QFileDevice::ExeOther))
            return QStringLiteral("cannot copy kwin_wayland to ") + kwin;
        QProcessEnvironment kwinEnv = session_->Env();
        kwinEnv.remove(QStringLiteral("QT_QPA_PLATFORM"));
        // Lets this process use fake input and take screenshots without a desktop file that
        // grants them.
        kwinEnv.insert(QStringLiteral("KWIN_WAYLAND_NO_PERMISSION_CHECKS"), QStringLiteral("1"));
        kwinEnv.insert(QStringLiteral("KWIN_SCREENSHOT_NO_PERMISSION_CHECKS"), QStringLiteral("1"));
        if (!session_->Start(kwin_, kwin,
                             {QStringLiteral("--virtual"), QStringLiteral("--width"),
                              QStringLiteral("1280"), QStringLiteral("--height"),
                              QStringLiteral("800"), QStringLiteral("--scale"),
                              QString::number(scale), QStringLiteral("--output-count"),
                              QString::number(outputs), QStringLiteral("--socket"), kDisplay},
                             kwinEnv))
            return QStringLiteral("kwin_wayland did not start");
        session_->Env().insert(QStringLiteral("WAYLAND_DISPLAY"), kDisplay);

        // A connection name of its own for each KWin: Qt keeps a name's connection.
        static int connections = 0;
        busName_ = QStringLiteral("kwin-%1").arg(++connections);
        QDBusConnection bus = QDBusConnection::connectToBus(address, busName_);
        if (!bus.isConnected())
            return QStringLiteral("cannot connect to the session bus: ")
                   + bus.lastError().message();
        if (!WaitFor(
                [&] {
                    return QFileInfo::exists(session_->RuntimePath(kDisplay))
                           && bus.interface()->isServiceRegistered(QStringLiteral("org.kde.KWin"));
                },
                60000, [this] { return kwin_.state() == QProcess::Running; }))
            return QStringLiteral("kwin_wayland did not come up, see ")
                   + session_->LogPath(QStringLiteral("kwin_wayland.log"));

        // KWin offers fake input only to clients it can identify, so the client runs as the
        // session user.
        input_ = std::make_unique<WaylandInput>();
        QString wlError;
        if (!input_->Start(*session_, session_->RuntimePath(kDisplay), &wlError))
            return wlError;
        // KWin announces fake input once its input devices are set up, which may come later.
        std::optional<uint32_t> fake;
        WaitFor(
            [&] {
                return (fake = input_->Bind("org_kde_kwin_fake_input", 4, &wlError)).has_value();
            },
            20000);
        if (!fake)
            return wlError;
        fakeInput_ = *fake;
        if (!input_->Request(
                fakeInput_, kAuthenticate,
                {WaylandInput::S("quillmere-tests"), WaylandInput::S("end-to-end-tests")}))
            return QStringLiteral("fake input did not take the authentication");
        return {};
    }

    // Stops the fake-input client, KWin and the bus (the program is the test's to stop).
    void Stop()
    {
        input_.reset();
        if (!busName_.isEmpty()) {
            QDBusConnection::disconnectFromBus(busName_);
            busName_.clear();
        }
        e2e::Stop(kwin_);
        e2e::Stop(bus_);
    }

    // Starts the program (app) and waits until it has painted, the pointer at rest.
    bool StartProgram(QProcess &app)
    {
        return session_->StartProgram(
            app, [this](QPoint p, bool settle) { return MoveTo(p, settle ? kSettle : 0); },
            [this] { return Shot(); });
    }
    // Starts the program (app) where the compositor places it, without waiting for it.
    bool StartProgramAnywhere(QProcess &app)
    {
        session_->PrepareWaylandClient(app, session_->Program());
        app.start();
        return app.waitForStarted(10000);
    }
    // Lets go of held keys first: a failed test may leave them held, and the next program must
    // not see them.
    void StopProgram(QProcess &app)
    {
        for (const uint32_t key : QList<uint32_t>(keysHeld_))
            Key(key, false);
        e2e::Stop(app);
    }

    // The output with the pointer (KWin's active screen).
    QImage Shot()
    {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            return {};
        // KWin writes the pixels after it answers; read them meanwhile, so a large image cannot
        // fill the pipe and stall it.
        QByteArray pixels;
        std::thread reader([&pixels, fd = fds[0]] { pixels = ReadAll(fd); });
        QDBusMessage reply;
        {
            const QDBusUnixFileDescriptor write(fds[1]); // holds its own copy
            ::close(fds[1]);
            QDBusMessage call = QDBusMessage::createMethodCall(
                QStringLiteral("org.kde.KWin"), QStringLiteral("/org/kde/KWin/ScreenShot2"),
                QStringLiteral("org.kde.KWin.ScreenShot2"), QStringLiteral("CaptureActiveScreen"));
            call.setArguments({QVariantMap{{QStringLiteral("native-resolution"), true}},
                               QVariant::fromValue(write)});
            reply = QDBusConnection(busName_).call(call, QDBus::Block, 30000);
        }
        if (reply.type() != QDBusMessage::ReplyMessage) {
            // KWin never got the descriptor, or has closed its copy: the reader ends either way.
            reader.join();
            ::close(fds[0]);
            qWarning("CaptureActiveScreen: %s", qPrintable(reply.errorMessage()));
            return {};
        }
        reader.join();
        ::close(fds[0]);
        const auto results = qdbus_cast<QVariantMap>(reply.arguments().value(0));
        const int width = results.value(QStringLiteral("width")).toInt();
        const int height = results.value(QStringLiteral("height")).toInt();
        const int stride = results.value(QStringLiteral("stride")).toInt();
        const auto format =
            static_cast<QImage::Format>(results.value(QStringLiteral("format")).toInt());
        if (width <= 0 || pixels.size() < qsizetype(stride) * height)
            return {};
        const QImage device(reinterpret_cast<const uchar *>(pixels.constData()), width, height,
                            stride, format);
        return LogicalPixels(device.convertToFormat(QImage::Format_RGB32), width / 1280);
    }

    // ---- input, in logical pixels ----
    bool MoveTo(QPointF p, int settleMs = kSettle)
    {
        const bool ok = input_->Request(fakeInput_, kPointerMotionAbsolute,
                                        {WaylandInput::F(p.x()), WaylandInput::F(p.y())});
        QTest::qWait(settleMs);
        return ok;
    }
    // Moves the pointer by (dx, dy) as a mouse does, one relative motion.
    bool MoveBy(QPointF d)
    {
        return input_->Request(fakeInput_, kPointerMotion,
                               {WaylandInput::F(d.x()), WaylandInput::F(d.y())});
    }
    // Pushes the pointer far past the edges that direction points at.
    bool Push(QPoint direction)
    {
        return input_->Request(
            fakeInput_, kPointerMotion,
            {WaylandInput::F(direction.x() * 400.0), WaylandInput::F(direction.y() * 400.0)});
    }
    // Pushes the pointer from `off` towards direction for holdMs, then moves it back.
    bool PushFor(QPoint off, QPoint direction, int holdMs)
    {
        if (!MoveTo(off, 0) || !Push(direction))
            return false;
        QTest::qWait(holdMs);
        return MoveTo(off);
    }
    // key: an evdev code.
    bool Key(uint32_t key, bool pressed)
    {
        if (pressed)
            keysHeld_.append(key);
        else
            keysHeld_.removeAll(key);
        return input_->Request(fakeInput_, kKeyboardKey,
                               {WaylandInput::U(key), WaylandInput::U(pressed ? 1 : 0)});
    }

private:
    // org_kde_kwin_fake_input requests
    static constexpr uint16_t kAuthenticate = 0;
    static constexpr uint16_t kPointerMotion = 1;
    static constexpr uint16_t kPointerMotionAbsolute = 9;
    static constexpr uint16_t kKeyboardKey = 10;

    // Everything written to fd until its writers close it.
    static QByteArray ReadAll(int fd)
    {
        QByteArray all;
        char buffer[65536];
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return all;
            all.append(buffer, n);
        }
    }

    const QString kDisplay = QStringLiteral("wayland-kwin");

    std::unique_ptr<Session> session_;
    QProcess bus_;
    QProcess kwin_;
    QString busName_;
    std::unique_ptr<WaylandInput> input_;
    uint32_t fakeInput_ = 0;
    QList<uint32_t> keysHeld_;
};

} // namespace e2e
