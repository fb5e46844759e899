#pragma once
// A desktop session of its own for the Wayland end-to-end tests: compositors refuse to run as
// root (or misbehave), so under root the compositor, its helpers and the program run as an
// unprivileged user, with a private XDG_RUNTIME_DIR (also its HOME) owned by that user. The
// test process itself stays root and may talk to the session's sockets.

#include "processes.h"
#include "screenshots.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLibraryInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <initializer_list>
#include <pwd.h>
#include <unistd.h>

namespace e2e {

// The first of what a compositor test needs that this machine lacks: its tools, setpriv when
// the session runs as root, Qt's wayland platform plugin. Empty when nothing is missing.
inline QString MissingForWaylandSession(std::initializer_list<const char *> tools)
{
    if (QString tool = MissingTool(tools); !tool.isEmpty())
        return tool;
    if (::geteuid() == 0 && !MissingTool({"setpriv"}).isEmpty())
        return QStringLiteral("setpriv");
    const QDir platforms(QLibraryInfo::path(QLibraryInfo::PluginsPath)
                         + QStringLiteral("/platforms"));
    if (platforms.entryList({QStringLiteral("*qwayland*")}, QDir::Files).isEmpty())
        return QStringLiteral("Qt's wayland platform plugin");
    return {};
}

class Session {
public:
    // Picks the user (quillmere-test when the machine has one, else nobody) and makes the
    // runtime directory. Returns what went wrong, or an empty string.
    QString Init()
    {
        asRoot_ = ::geteuid() == 0;
        if (!runtimeDir_.isValid() || !logDir_.isValid())
            return QStringLiteral("cannot make temporary directories");
        if (asRoot_) {
            const passwd *pw = ::getpwnam("quillmere-test");
            if (!pw)
                pw = ::getpwnam("nobody");
            if (!pw)
                return QStringLiteral("no unprivileged user (tried quillmere-test and nobody)");
            uid_ = pw->pw_uid;
            gid_ = pw->pw_gid;
            if (::chown(QFile::encodeName(runtimeDir_.path()).constData(), uid_, gid_) != 0)
                return QStringLiteral("cannot hand the runtime directory to the session user");
        }
        QFile::setPermissions(runtimeDir_.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                      | QFileDevice::ExeOwner);
        // The session user reads the files the test writes here (configurations).
        QFile::setPermissions(logDir_.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                  | QFileDevice::ExeOwner | QFileDevice::ExeOther
                                                  | QFileDevice::ExeGroup);

        env_ = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "SWAYSOCK", "XDG_CONFIG_HOME",
                                 "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_SESSION_TYPE",
                                 "XDG_CURRENT_DESKTOP", "DBUS_SESSION_BUS_ADDRESS"})
            env_.remove(QLatin1String(name));
        env_.insert(QStringLiteral("HOME"), runtimeDir_.path());
        env_.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir_.path());
        return {};
    }

    // Init, for a session that runs the program. A build the session user cannot reach (a
    // checkout in root's private folder) runs from a copy in the session's runtime directory;
    // a leak-suppressions file that user cannot read is copied there too.
    QString InitForProgram()
    {
        if (QString error = Init(); !error.isEmpty())
            return error;
        program_ = Runnable(QStringLiteral(QUILLMERE_PATH));
        if (program_.isEmpty())
            return QStringLiteral("cannot copy " QUILLMERE_PATH " for the session user");
        static const QRegularExpression suppressions(QStringLiteral("(?:^|:)suppressions=([^:]+)"));
        QString lsan = env_.value(QStringLiteral("LSAN_OPTIONS"));
        const QRegularExpressionMatch m = suppressions.match(lsan);
        if (asRoot_ && m.hasMatch()
            && !Run(QStringLiteral("test"), {QStringLiteral("-r"), m.captured(1)})) {
            const QString copy = RuntimePath(QStringLiteral("lsan.supp"));
            if (!HandOver(m.captured(1), copy, false))
                return QStringLiteral("cannot copy ") + m.captured(1) + QStringLiteral(" to ")
                       + copy;
            lsan.replace(m.capturedStart(1), m.capturedLength(1), copy);
            env_.insert(QStringLiteral("LSAN_OPTIONS"), lsan);
        }
        return {};
    }
    // A path of a built binary the session user can run: its own, or a copy of it in the
    // runtime directory. Empty when no copy could be made.
    QString Runnable(const QString &built) const
    {
        if (!asRoot_ || Run(QStringLiteral("test"), {QStringLiteral("-x"), built}))
            return built;
        const QString copy = RuntimePath(QFileInfo(built).fileName());
        return HandOver(built, copy, true) ? copy : QString();
    }
    // The program under test as the session runs it; after InitForProgram.
    QString Program() const { return program_; }

    bool AsRoot() const { return asRoot_; }
    QString RuntimeDir() const { return runtimeDir_.path(); }
    QString RuntimePath(const QString &name) const { return runtimeDir_.filePath(name); }
    QString LogPath(const QString &name) const { return logDir_.filePath(name); }
    QProcessEnvironment &Env() { return env_; }

    // A file the session user may read.
    bool WriteFile(const QString &path, const QByteArray &contents) const
    {
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write(contents) == contents.size()
               && f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                   | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    }

    // Sets p up to run program as the session user, in the session's environment.
    void Prepare(QProcess &p, const QString &program, QStringList args) const
    {
        DieWithParent(p);
        p.setProcessEnvironment(env_);
        if (!asRoot_) {
            p.setProgram(program);
            p.setArguments(args);
            return;
        }
        // Changing the user clears the parent-death signal; --pdeathsig sets it again.
        args.prepend(program);
        args.prepend(QStringLiteral("--"));
        args.prepend(QStringLiteral("--pdeathsig=TERM"));
        args.prepend(QStringLiteral("--clear-groups"));
        args.prepend(QStringLiteral("--regid=%1").arg(gid_));
        args.prepend(QStringLiteral("--reuid=%1").arg(uid_));
        p.setProgram(QStringLiteral("setpriv"));
        p.setArguments(args);
    }

    // Sets p up to run the program under test as a Wayland client of the session's compositor,
    // its output in the test's own.
    void PrepareWaylandClient(QProcess &p, const QString &program) const
    {
        Prepare(p, program, {});
        QProcessEnvironment env = p.processEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
        p.setProcessChannelMode(QProcess::ForwardedChannels);
        if (!protocolLog_.isEmpty()) {
            env.insert(QStringLiteral("WAYLAND_DEBUG"), QStringLiteral("client"));
            p.setProcessChannelMode(QProcess::ForwardedOutputChannel);
            p.setStandardErrorFile(protocolLog_);
        }
        p.setProcessEnvironment(env);
    }
    // The program's Wayland requests and events go to path from its next start on; an empty
    // path ends that.
    void LogClientProtocol(const QString &path) { protocolLog_ = path; }

    // Starts the program under test as a Wayland client of the session and waits for it: the
    // pointer rests first (moveTo, in logical pixels, with the compositor's own input; settled
    // or not), then the window is shown (when the test can tell) and painted (shot). The
    // window appeared under a pointer that has not moved since; a move of one pixel and back,
    // settled, tells the program where it is.
    bool StartProgram(QProcess &app, const std::function<bool(QPoint, bool settle)> &moveTo,
                      const std::function<QImage()> &shot,
                      const std::function<bool()> &shown = {}) const
    {
        // A pointer left on an edge would pan the new view from its first tick.
        if (!moveTo(kRest, false))
            return false;
        PrepareWaylandClient(app, Program());
        app.start();
        if (!app.waitForStarted(10000))
            return false;
        QElapsedTimer t;
        t.start();
        while (shown && !shown()) {
            if (app.state() != QProcess::Running || t.elapsed() > 20000)
                return false;
            QTest::qWait(100);
        }
        return WaitUntilPainted(shot, 60000) && moveTo(kRest + QPoint(1, 1), false)
               && moveTo(kRest, true);
    }

    // Runs program as the session user to its end; true when it exits with 0.
    bool Run(const QString &program, const QStringList &args, QByteArray *out = nullptr,
             int timeoutMs = 15000) const
    {
        QProcess p;
        Prepare(p, program, args);
        if (!out)
            p.setStandardOutputFile(QProcess::nullDevice());
        p.start();
        return Finish(p, timeoutMs, out);
    }

    // Starts a long-running helper as the session user, its output in the log directory; in
    // env when one is given, else in the session's environment.
    bool Start(QProcess &p, const QString &program, const QStringList &args,
               const QProcessEnvironment &env = {}) const
    {
        Prepare(p, program, args);
        if (!env.isEmpty())
            p.setProcessEnvironment(env);
        const QString log = LogPath(QFileInfo(program).fileName() + QStringLiteral(".log"));
        p.setStandardOutputFile(log, QIODevice::Append);
        p.setStandardErrorFile(log, QIODevice::Append);
        p.start();
        return p.waitForStarted(10000);
    }

    // A private session bus for the desktop's D-Bus services. Under root, the test process
    // (root) may connect to it as well. Returns its address, or an empty string.
    QString StartBus(QProcess &bus)
    {
        const QString config = LogPath(QStringLiteral("session-bus.conf"));
        const QByteArray xml =
            "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
            " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
            "<busconfig>\n"
            "  <type>session</type>\n"
            "  <listen>unix:dir="
            + QFile::encodeName(RuntimeDir())
            + "</listen>\n"
              "  <auth>EXTERNAL</auth>\n"
              "  <policy context=\"default\">\n"
              "    <allow user=\"root\"/>\n"
              "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
              "    <allow eavesdrop=\"true\"/>\n"
              "    <allow own=\"*\"/>\n"
              "  </policy>\n"
              "</busconfig>\n";
        if (!WriteFile(config, xml))
            return {};
        Prepare(bus, QStringLiteral("dbus-daemon"),
                {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                 QStringLiteral("--print-address=1")});
        bus.setStandardErrorFile(LogPath(QStringLiteral("dbus-daemon.log")));
        bus.start();
        if (!bus.waitForStarted(10000))
            return {};
        QElapsedTimer t;
        t.start();
        while (!bus.canReadLine() && bus.state() == QProcess::Running && t.elapsed() < 15000)
            bus.waitForReadyRead(500);
        const QString address = QString::fromUtf8(bus.readLine()).trimmed();
        if (!address.isEmpty())
            env_.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
        return address;
    }

private:
    // A copy of a file, owned by the session user, executable or not.
    bool HandOver(const QString &from, const QString &to, bool executable) const
    {
        QFile::remove(to);
        QFileDevice::Permissions mode = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
        if (executable)
            mode |= QFileDevice::ExeOwner;
        return QFile::copy(from, to) && QFile::setPermissions(to, mode)
               && ::chown(QFile::encodeName(to).constData(), uid_, gid_) == 0;
    }

    bool asRoot_ = false;
    uid_t uid_ = 0;
    gid_t gid_ = 0;
    QTemporaryDir runtimeDir_;
    QTemporaryDir logDir_;
    QProcessEnvironment env_;
    QString protocolLog_;
    QString program_;
};

// Waits up to timeoutMs for done(), checking every 100 ms while alive() holds.
inline bool WaitFor(const std::function<bool()> &done, int timeoutMs,
                    const std::function<bool()> &alive = {})
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs || (alive && !alive()))
            return false;
        QTest::qWait(100);
    }
    return true;
}

} // namespace e2e
