#pragma once
// The X11 end-to-end tests' one driver: an X server of the test's own (Xvfb, with a nested
// Xephyr when asked), a window manager when asked, the pointer and keys through xdotool,
// screenshots of the root window, and the program started on it. The test process never
// opens the display itself; every contact goes through a child process.

#include "processes.h"
#include "screenshots.h"

#include <QElapsedTimer>
#include <QImage>
#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

namespace e2e {

class X11Driver {
public:
    // Starts Xvfb with `xvfbArgs` (one 1280x800 screen unless told otherwise); with `nested`
    // arguments an Xephyr inside it becomes the program's server. `screen` is the X screen the
    // program runs on and the pointer moves on. -noreset keeps the pointer where a test left
    // it between programs.
    bool Start(const QStringList &xvfbArgs = {QStringLiteral("-screen"), QStringLiteral("0"),
                                              QStringLiteral("1280x800x24")},
               int screen = 0, const QStringList &nested = {})
    {
        Stop();
        if (!runtimeDir_.isValid())
            return false;
        env_ = QProcessEnvironment::systemEnvironment();
        env_.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir_.path());
        // The test runs on the offscreen platform; the program must use the X display.
        env_.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env_.remove(QStringLiteral("WAYLAND_DISPLAY"));
        const QStringList common{QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                                 QStringLiteral("-noreset")};
        QString display = StartServer(xvfb_, QStringLiteral("Xvfb"), xvfbArgs + common, env_);
        if (display.isEmpty())
            return false;
        if (!nested.isEmpty()) {
            QProcessEnvironment outer = env_;
            outer.insert(QStringLiteral("DISPLAY"), display);
            display = StartServer(xephyr_, QStringLiteral("Xephyr"), nested + common, outer);
            if (display.isEmpty())
                return false;
        }
        display_ = display;
        screen_ = screen;
        env_.insert(QStringLiteral("DISPLAY"), QStringLiteral("%1.%2").arg(display).arg(screen));
        return true;
    }

    // openbox, with its packaged configuration or the one given; it is managing once it has
    // named itself on the root window.
    bool StartWindowManager(const QString &configFile = {})
    {
        DieWithParent(wm_);
        wm_.setProcessEnvironment(env_);
        wm_.setStandardErrorFile(QProcess::nullDevice());
        QStringList args{QStringLiteral("--sm-disable")};
        if (!configFile.isEmpty())
            args << QStringLiteral("--config-file") << configFile;
        wm_.start(QStringLiteral("openbox"), args);
        if (!wm_.waitForStarted(5000))
            return false;
        QElapsedTimer t;
        t.start();
        QByteArray out;
        while (t.elapsed() < 15000) {
            if (Run(env_, QStringLiteral("xprop"),
                    {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")}, &out)
                && out.contains("window id"))
                return true;
            QTest::qWait(100);
        }
        return false;
    }

    // Stops the window manager and the servers (the program is the test's to stop).
    void Stop()
    {
        e2e::Stop(wm_);
        e2e::Stop(xephyr_);
        e2e::Stop(xvfb_);
    }

    // The environment a child on this display gets: DISPLAY (with the screen), QT_QPA_PLATFORM,
    // a private XDG_RUNTIME_DIR.
    const QProcessEnvironment &Env() const { return env_; }
    // The display without the screen (":N").
    const QString &Display() const { return display_; }

    bool Xdo(const QStringList &args, QByteArray *out = nullptr)
    {
        return Run(env_, QStringLiteral("xdotool"), args, out);
    }
    // Warps the pointer to p (device pixels of the program's screen) and returns at once.
    bool MoveTo(QPoint p)
    {
        return Xdo({QStringLiteral("mousemove"), QStringLiteral("--screen"),
                    QString::number(screen_), QString::number(p.x()), QString::number(p.y())});
    }
    // MoveTo's wait until the program has answered: the screen is still.
    static constexpr int kSettle = -1;
    // Warps the pointer to p, then holds it there for holdMs, or settles with kSettle.
    bool MoveTo(QPoint p, int holdMs)
    {
        const bool ok = MoveTo(p);
        if (holdMs == kSettle)
            Settle();
        else
            QTest::qWait(holdMs);
        return ok;
    }
    // The program answers an event and repaints; on a loaded machine that may take longer
    // than any fixed pause, so wait until the screen stops changing. A blinking text cursor
    // never stops: after a while the screen is taken as it is.
    void Settle()
    {
        QTest::qWait(50);
        WaitUntilStill([this] { return Shot(); }, 2000, 50);
    }
    // button: 1 left, 2 middle, 3 right; each settles after.
    bool Press(int button = 1) { return Button(QStringLiteral("mousedown"), button); }
    bool Release(int button = 1) { return Button(QStringLiteral("mouseup"), button); }
    bool Click(QPoint p, int button = 1)
    {
        return MoveTo(p, kSettle) && Button(QStringLiteral("click"), button);
    }
    bool ClickMinimap(QPoint client) { return Click(kMiniMapClient.topLeft() + client); }
    bool Key(const QString &key) { return Xdo({QStringLiteral("key"), key}); }
    QImage Shot() { return XRootShot(env_); }
    // Screenshots of the root window leave the pointer out.
    static QRect CursorArea(QPoint /*tip*/) { return {}; }

    // Where the pointer is when the program starts: at rest, or where the test put it (on
    // a screen of its own shape, or to pick the monitor the window opens on).
    enum class Pointer { AtRest, AsPlaced };
    // How far StartProgram waits: until the process runs, until its window is visible, or
    // until the window has painted its first view (the screen's middle is no longer black).
    enum class Wait { Started, Shown, Painted };

    // Starts the program and waits for it. `extraEnv` adds NAME=VALUE pairs to its
    // environment.
    bool StartProgram(QProcess &app, const QStringList &extraEnv = {},
                      Pointer pointer = Pointer::AtRest, Wait wait = Wait::Painted)
    {
        // A pointer left on a screen edge would pan the new view from its first tick.
        if (pointer == Pointer::AtRest && !MoveTo(kRest))
            return false;
        QProcessEnvironment env = env_;
        for (const QString &kv : extraEnv)
            env.insert(kv.section(QLatin1Char('='), 0, 0), kv.section(QLatin1Char('='), 1));
        DieWithParent(app);
        app.setProcessEnvironment(env);
        app.setProcessChannelMode(QProcess::ForwardedChannels);
        app.start(QStringLiteral(QUILLMERE_PATH), {});
        sinceStart_.start();
        if (!app.waitForStarted(5000))
            return false;
        if (wait == Wait::Started)
            return true;
        // Poll rather than `search --sync`, which checks only twice a second.
        while (sinceStart_.elapsed() < 20000) {
            QByteArray ids;
            Xdo({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                 QStringLiteral("--class"), QStringLiteral("quillmere")},
                &ids);
            if (!ids.trimmed().isEmpty())
                return wait == Wait::Shown || WaitUntilPainted([this] { return Shot(); });
            if (app.state() != QProcess::Running)
                return false;
            QTest::qWait(50);
        }
        return false;
    }
    // Milliseconds since the last StartProgram started the program.
    qint64 SinceStart() const { return sinceStart_.elapsed(); }

private:
    bool Button(const QString &action, int button)
    {
        const bool ok = Xdo({action, QStringLiteral("--clearmodifiers"), QString::number(button)});
        Settle();
        return ok;
    }

    QTemporaryDir runtimeDir_;
    QProcessEnvironment env_;
    QProcess xvfb_, xephyr_, wm_;
    QString display_;
    int screen_ = 0;
    QElapsedTimer sinceStart_;
};

} // namespace e2e
