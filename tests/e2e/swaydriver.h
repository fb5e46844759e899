#pragma once
// The native Wayland tests' one driver: a headless sway of the test's own, run as the session's
// user, the program as its client, input through wayvnc's virtual pointer and keyboard (and,
// for sub-pixel positions, a zwlr_virtual_pointer_v1 placed at 1/256 pixel), screenshots with
// grim. Positions are in the first output's coordinates.

#include "processes.h"
#include "rfbclient.h"
#include "screenshots.h"
#include "session.h"
#include "waylandinput.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTest>

#include <cmath>
#include <functional>
#include <memory>

namespace e2e {

// The first node of sway's tree that satisfies test, depth first.
inline QJsonObject FindNode(const QJsonObject &node,
                            const std::function<bool(const QJsonObject &)> &test)
{
    if (test(node))
        return node;
    for (const char *children : {"nodes", "floating_nodes"}) {
        for (const QJsonValue &child : node.value(QLatin1String(children)).toArray()) {
            const QJsonObject found = FindNode(child.toObject(), test);
            if (!found.isEmpty())
                return found;
        }
    }
    return {};
}

// A node's rectangle in sway's tree.
inline QRect RectOf(const QJsonObject &node)
{
    const QJsonObject r = node.value(QLatin1String("rect")).toObject();
    return {r.value(QLatin1String("x")).toInt(), r.value(QLatin1String("y")).toInt(),
            r.value(QLatin1String("width")).toInt(), r.value(QLatin1String("height")).toInt()};
}

class SwayDriver {
public:
    // Input goes through wayvnc and sway before the program sees it.
    static constexpr int kSettle = 250;
    static constexpr quint32 kEscape = 0xff1b;

    // The first tool this machine lacks, or an empty string.
    static QString Missing()
    {
        return MissingForWaylandSession({"sway", "swaymsg", "wayvnc", "grim"});
    }

    // The pointer shows in grim's screenshots: the arrow drawn down and right from its tip,
    // the open and the closed hand over the bare workspace around their middle.
    static QRect CursorArea(QPoint tip) { return {tip - QPoint(18, 18), QSize(50, 50)}; }

    // What a test may ask of sway beyond the one output.
    struct Options {
        // Outputs of 1280x800 logical pixels side by side, the first at (0, 0); wayvnc and
        // the positions of this driver's input are on the first.
        int outputs = 1;
        // sway 1.7 headless grants a client's pointer constraints only when told to.
        bool pointerConstraints = false;
    };

    // Starts sway with one output of 1280x800 logical pixels at scale (device pixels per
    // logical one), wayvnc on it and the virtual pointer. Returns what went wrong, or an empty
    // string.
    QString Start(double scale = 1.0) { return Start(scale, Options()); }
    QString Start(double scale, const Options &options)
    {
        scale_ = scale;
        if (QString error = session_.InitForProgram(); !error.isEmpty())
            return error;

        // Only the 1280x800 outputs; no bar, no wallpaper, no Xwayland, and no focus or
        // pointer moves that the tests did not ask for.
        const QString config = session_.LogPath(QStringLiteral("sway.config"));
        const QSize device = DeviceSize();
        QByteArray outputs;
        for (int i = 0; i < options.outputs; ++i)
            outputs += QStringLiteral("output HEADLESS-%1 resolution %2x%3 position %4 0 "
                                      "scale %5\n")
                           .arg(i + 1)
                           .arg(device.width())
                           .arg(device.height())
                           .arg(1280 * i)
                           .arg(scale)
                           .toUtf8();
        if (options.pointerConstraints)
            outputs += "seat * pointer_constraint enable\n";
        if (!session_.WriteFile(config, outputs
                                            + "xwayland disable\n"
                                              "default_border none\n"
                                              "focus_follows_mouse no\n"
                                              "mouse_warping none\n"))
            return QStringLiteral("cannot write sway's configuration");

        QProcessEnvironment swayEnv = session_.Env();
        swayEnv.insert(QStringLiteral("WLR_BACKENDS"), QStringLiteral("headless"));
        swayEnv.insert(QStringLiteral("WLR_LIBINPUT_NO_DEVICES"), QStringLiteral("1"));
        swayEnv.insert(QStringLiteral("WLR_RENDERER"), QStringLiteral("pixman"));
        if (options.outputs > 1)
            swayEnv.insert(QStringLiteral("WLR_HEADLESS_OUTPUTS"),
                           QString::number(options.outputs));
        session_.Prepare(sway_, QStringLiteral("sway"), {QStringLiteral("-c"), config});
        sway_.setProcessEnvironment(swayEnv);
        const QString swayLog = session_.LogPath(QStringLiteral("sway.log"));
        sway_.setStandardOutputFile(swayLog);
        sway_.setStandardErrorFile(swayLog);
        sway_.start();
        if (!sway_.waitForStarted(5000))
            return QStringLiteral("sway did not start");

        // sway names its sockets itself: a free wayland-N and sway-ipc.UID.PID.sock.
        const QDir runtime(session_.RuntimeDir());
        QString display;
        QElapsedTimer t;
        t.start();
        while ((display.isEmpty() || swaySocket_.isEmpty()) && t.elapsed() < 15000) {
            QTest::qWait(100);
            if (sway_.state() != QProcess::Running)
                return QStringLiteral("sway exited at start, see ") + swayLog;
            const QStringList wayland =
                runtime.entryList({QStringLiteral("wayland-*")}, QDir::System)
                    .filter(QRegularExpression(QStringLiteral("^wayland-\\d+$")));
            const QStringList ipc =
                runtime.entryList({QStringLiteral("sway-ipc.*.sock")}, QDir::System);
            display = wayland.value(0);
            swaySocket_ = ipc.isEmpty() ? QString() : runtime.filePath(ipc.first());
        }
        if (display.isEmpty() || swaySocket_.isEmpty())
            return QStringLiteral("sway did not open its sockets");
        session_.Env().insert(QStringLiteral("WAYLAND_DISPLAY"), display);
        session_.Env().insert(QStringLiteral("SWAYSOCK"), swaySocket_);

        if (!StartVnc(vnc_, rfb_, kOutput))
            return QStringLiteral("wayvnc did not start on ") + kOutput;
        if (rfb_.FramebufferSize() != device)
            return QStringLiteral("wayvnc shares an output of another size");

        QString wlError;
        if (!input_.Start(session_, runtime.filePath(display), &wlError))
            return wlError;
        const auto manager = input_.Bind("zwlr_virtual_pointer_manager_v1", 1, &wlError);
        if (!manager)
            return wlError;
        const auto pointer = input_.NewId();
        // create_virtual_pointer(seat: the default one, id)
        if (!pointer
            || !input_.Request(*manager, 0, {WaylandInput::U(0), WaylandInput::U(*pointer)}))
            return QStringLiteral("cannot create the virtual pointer");
        virtualPointer_ = *pointer;
        return {};
    }

    // The first output's size in device pixels: its screenshots' size.
    QSize DeviceSize() const { return (QSizeF(1280, 800) * scale_).toSize(); }
    double Scale() const { return scale_; }
    // The program's Wayland traffic (WAYLAND_DEBUG=client) goes to this file from the next
    // StartProgram on (none for an empty path).
    void LogProgramProtocol(const QString &path) { session_.LogClientProtocol(path); }
    QString LogPath(const QString &name) const { return session_.LogPath(name); }

    // Stops the program, wayvnc and sway.
    void Stop()
    {
        StopProgram();
        e2e::Stop(vnc2_);
        e2e::Stop(vnc_);
        e2e::Stop(sway_);
    }

    bool Sway(const QStringList &args, QByteArray *out = nullptr)
    {
        return session_.Run(QStringLiteral("swaymsg"),
                            QStringList{QStringLiteral("-s"), swaySocket_} + args, out);
    }

    // Adds a second 1280x800 output to the right of the first, with a wayvnc of its own: the
    // first wayvnc's pointer reaches only its own output. sway cannot remove a headless output,
    // so one made by an earlier call is enabled again rather than made anew.
    bool AddSecondOutput()
    {
        QByteArray outputs;
        if (!Sway({QStringLiteral("-t"), QStringLiteral("get_outputs"), QStringLiteral("-r")},
                  &outputs))
            return false;
        const bool made = outputs.contains(("\"" + kSecondOutput + "\"").toUtf8());
        return (made || Sway({QStringLiteral("create_output")}))
               && Sway({QStringLiteral("output"), kSecondOutput, QStringLiteral("enable"),
                        QStringLiteral("resolution"), QStringLiteral("1280x800"),
                        QStringLiteral("position"), QStringLiteral("1280"), QStringLiteral("0")})
               && Sway({QStringLiteral("focus"), QStringLiteral("output"), kOutput})
               && StartVnc(vnc2_, rfb2_, kSecondOutput);
    }
    // Takes the second output away again (disabled), so the next test meets one output.
    void RemoveSecondOutput()
    {
        rfb2_.Close();
        e2e::Stop(vnc2_);
        Sway({QStringLiteral("output"), kSecondOutput, QStringLiteral("disable")});
    }
    // Moves the seat's pointer to p on the second output, in that output's coordinates.
    bool MoveOnSecondOutput(QPoint p, int settleMs = kSettle)
    {
        const bool ok = rfb2_.Pointer(p, 0);
        QTest::qWait(settleMs);
        return ok;
    }

    const QString &FirstOutput() const { return kOutput; }
    const QString &SecondOutput() const { return kSecondOutput; }
    // Moves the seat's keyboard focus to an output (its workspace).
    bool FocusOutput(const QString &output)
    {
        return Sway({QStringLiteral("focus"), QStringLiteral("output"), output});
    }

    // sway's node for the program's window; empty when it has none.
    QJsonObject ProgramWindow()
    {
        QByteArray tree;
        if (!app_ || !Sway({QStringLiteral("-t"), QStringLiteral("get_tree")}, &tree))
            return {};
        // Under setpriv the program keeps the pid QProcess started, as setpriv execs it.
        const qint64 pid = app_->processId();
        return FindNode(QJsonDocument::fromJson(tree).object(), [pid](const QJsonObject &n) {
            return n.value(QLatin1String("pid")).toInteger() == pid;
        });
    }

    bool StartProgram()
    {
        app_ = std::make_unique<QProcess>();
        return session_.StartProgram(
            *app_, [this](QPoint p, bool settle) { return MoveTo(p, settle ? kSettle : 0); },
            [this] { return Shot(); }, [this] { return !ProgramWindow().isEmpty(); });
    }
    // Starts the program with the pointer and the focus left where they are, and waits until
    // sway has its window and `output` shows it painted.
    bool StartProgramInPlace(const QString &output)
    {
        app_ = std::make_unique<QProcess>();
        session_.PrepareWaylandClient(*app_, session_.Program());
        app_->start();
        if (!app_->waitForStarted(10000))
            return false;
        return WaitFor([this] { return !ProgramWindow().isEmpty(); }, 20000,
                       [this] { return app_->state() == QProcess::Running; })
               && WaitUntilPainted([this, output] { return ShotOf(output); }, 60000);
    }
    // The running program; only after StartProgram.
    QProcess &Program() { return *app_; }
    // Lets go of a held button first: a failed drag may leave it held, and the next program
    // must not see it.
    void StopProgram()
    {
        if (buttons_ != 0)
            Release();
        if (!app_)
            return;
        e2e::Stop(*app_);
        app_.reset();
    }

    QImage Shot() { return ShotOf(kOutput); }
    QImage ShotOf(const QString &output)
    {
        QByteArray png;
        if (!session_.Run(QStringLiteral("grim"),
                          {QStringLiteral("-o"), output, QStringLiteral("-")}, &png))
            return {};
        return QImage::fromData(png, "PNG").convertToFormat(QImage::Format_RGB32);
    }

    // ---- input ----
    bool MoveTo(QPoint p, int settleMs = kSettle)
    {
        return MoveToDevice((QPointF(p) * scale_).toPoint(), settleMs);
    }
    // wayvnc's pointer moves over the output's device pixels.
    bool MoveToDevice(QPoint device, int settleMs = kSettle)
    {
        pointer_ = (QPointF(device) / scale_).toPoint();
        devicePointer_ = device;
        const bool ok = rfb_.Pointer(device, buttons_);
        QTest::qWait(settleMs);
        return ok;
    }
    // Waits as long as the program takes to answer input.
    void Settle() { QTest::qWait(kSettle); }
    // button: 1 left, 2 middle, 3 right.
    bool Press(int button = 1)
    {
        buttons_ = static_cast<quint8>(1U << (button - 1));
        return MoveToDevice(devicePointer_);
    }
    bool Release(int /*button*/ = 1)
    {
        buttons_ = 0;
        return MoveToDevice(devicePointer_);
    }
    bool Click(QPoint p) { return MoveTo(p) && Press() && Release(); }
    bool ClickMinimap(QPoint client) { return Click(kMiniMapClient.topLeft() + client); }
    bool Key(quint32 keysym) { return rfb_.Key(keysym, true) && rfb_.Key(keysym, false); }

    // Holds the pointer at hold until the view differs from before, then moves it to off.
    bool HoldUntilMoved(QPoint hold, QPoint off, const QImage &before)
    {
        const QList<QRect> cursors = {kMiniMap, CursorArea(pointer_), CursorArea(hold)};
        if (!MoveTo(hold, 0))
            return false;
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 10000) {
            QTest::qWait(100);
            const QImage s = Shot();
            if (!s.isNull() && Differences(before, s, kViewport, cursors) > 0)
                return MoveTo(off);
        }
        MoveTo(off);
        return false;
    }

    // Moves the pointer by (dx, dy) as a mouse does, one motion through the virtual pointer.
    bool MoveBy(QPointF d)
    {
        // motion(time, dx, dy), then frame.
        constexpr uint16_t kMotion = 0;
        constexpr uint16_t kFrame = 4;
        if (!clock_.isValid())
            clock_.start();
        const auto time = WaylandInput::U(static_cast<uint32_t>(clock_.elapsed()));
        return input_.Request(virtualPointer_, kMotion,
                              {time, WaylandInput::F(d.x()), WaylandInput::F(d.y())})
               && input_.Request(virtualPointer_, kFrame);
    }

    // Places the pointer at a fractional position, through the virtual pointer.
    bool PointAt(QPointF p, int settleMs = kSettle)
    {
        // motion_absolute(time, x, y, x_extent, y_extent) over the output layout, then frame.
        constexpr uint16_t kMotionAbsolute = 1;
        constexpr uint16_t kFrame = 4;
        constexpr uint32_t kSubPixels = 256;
        if (!clock_.isValid())
            clock_.start();
        const auto time = WaylandInput::U(static_cast<uint32_t>(clock_.elapsed()));
        const bool ok =
            input_.Request(virtualPointer_, kMotionAbsolute,
                           {time,
                            WaylandInput::U(static_cast<uint32_t>(std::lround(p.x() * kSubPixels))),
                            WaylandInput::U(static_cast<uint32_t>(std::lround(p.y() * kSubPixels))),
                            WaylandInput::U(1280 * kSubPixels), WaylandInput::U(800 * kSubPixels)})
            && input_.Request(virtualPointer_, kFrame);
        QTest::qWait(settleMs);
        return ok;
    }

private:
    static quint16 FreePort()
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        return probe.serverPort();
    }

    bool StartVnc(QProcess &vnc, RfbClient &rfb, const QString &output)
    {
        const quint16 port = FreePort();
        session_.Prepare(vnc, QStringLiteral("wayvnc"),
                         {QStringLiteral("--output=") + output, QStringLiteral("127.0.0.1"),
                          QString::number(port)});
        vnc.setStandardOutputFile(QProcess::nullDevice());
        vnc.setStandardErrorFile(session_.LogPath(QStringLiteral("wayvnc-%1.log").arg(output)));
        vnc.start();
        if (!vnc.waitForStarted(5000))
            return false;
        QString error;
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 15000 && vnc.state() == QProcess::Running) {
            if (rfb.Connect(port, &error))
                return true;
            QTest::qWait(100);
        }
        qWarning("wayvnc on %s: %s", qPrintable(output), qPrintable(error));
        return false;
    }

    const QString kOutput = QStringLiteral("HEADLESS-1");
    const QString kSecondOutput = QStringLiteral("HEADLESS-2");

    Session session_;
    QString swaySocket_;
    QProcess sway_;
    QProcess vnc_;
    QProcess vnc2_;
    RfbClient rfb_;
    RfbClient rfb2_;
    WaylandInput input_;
    uint32_t virtualPointer_ = 0;
    QElapsedTimer clock_;
    std::unique_ptr<QProcess> app_;
    QPoint pointer_;
    QPoint devicePointer_;
    quint8 buttons_ = 0;
    double scale_ = 1.0;
};

} // namespace e2e
