#pragma once
// The end-to-end tests' child processes: display servers, input helpers and the program.

#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <csignal>
#include <initializer_list>
#include <sys/prctl.h>

namespace e2e {

// Whether this build runs under AddressSanitizer (the asan preset, where the program is a
// slow debug build too): times measured there say nothing about the ordinary build.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// How long the program may take to end after Esc.
constexpr int kEscExitMs = 10000;

// Children die with the test process, so a crashed or killed run leaves nothing behind.
inline void DieWithParent(QProcess &p)
{
    p.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
}

// Asks first, then insists.
inline void Stop(QProcess &p)
{
    if (p.state() == QProcess::NotRunning)
        return;
    p.terminate();
    if (!p.waitForFinished(3000))
        p.kill();
    p.waitForFinished(1000);
}

// In CI every tool the tests need is installed (scripts/deps.sh): a missing one is a failure
// there, not a skip.
inline bool InCi()
{
    const QString ci = qEnvironmentVariable("CI");
    return !ci.isEmpty() && ci != QLatin1String("false");
}

// Starts an X server (Xvfb, Xephyr) with -displayfd and returns the display it chose (":N"),
// or nothing when it did not come up.
inline QString StartServer(QProcess &server, const QString &program, const QStringList &args,
                           const QProcessEnvironment &env)
{
    DieWithParent(server);
    server.setProcessEnvironment(env);
    server.setStandardErrorFile(QProcess::nullDevice());
    server.start(program, QStringList{QStringLiteral("-displayfd"), QStringLiteral("1")} + args);
    if (!server.waitForStarted(5000))
        return {};
    QByteArray number;
    QElapsedTimer t;
    t.start();
    while (!number.contains('\n') && t.elapsed() < 15000 && server.state() == QProcess::Running) {
        server.waitForReadyRead(200);
        number += server.readAllStandardOutput();
    }
    return number.contains('\n') ? QLatin1Char(':') + QString::fromLatin1(number.trimmed())
                                 : QString();
}

// Waits for a started p to end, killing it after timeoutMs; true when it exited with 0. Its
// standard output goes to out when given.
inline bool Finish(QProcess &p, int timeoutMs, QByteArray *out)
{
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished(1000);
        return false;
    }
    if (out)
        *out = p.readAllStandardOutput();
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Runs a helper (xdotool, xrandr, xprop...) to completion; true when it exited with 0.
inline bool Run(const QProcessEnvironment &env, const QString &program, const QStringList &args,
                QByteArray *out = nullptr, int timeoutMs = 10000)
{
    QProcess p;
    p.setProcessEnvironment(env);
    if (!out)
        p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    p.start(program, args);
    return Finish(p, timeoutMs, out);
}

// A screenshot of an X display's root window, through ImageMagick's import.
inline QImage XRootShot(const QProcessEnvironment &env)
{
    QByteArray png;
    if (!Run(env, QStringLiteral("import"),
             {QStringLiteral("-window"), QStringLiteral("root"), QStringLiteral("png:-")}, &png))
        return {};
    return QImage::fromData(png, "PNG").convertToFormat(QImage::Format_RGB32);
}

// The first of tools that is not on the PATH; empty when all are.
inline QString MissingTool(std::initializer_list<const char *> tools)
{
    for (const char *tool : tools)
        if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
            return QLatin1String(tool);
    return {};
}

} // namespace e2e

// Esc ends the program at once; the wait allows for a loaded machine. Pressing Esc is the
// backend's business (xdotool, VNC, a compositor's input); this checks what follows.
#define E2E_VERIFY_ENDS_ON_ESC(process)                                                            \
    do {                                                                                           \
        QVERIFY2((process).waitForFinished(e2e::kEscExitMs), "still running after Esc");           \
        QCOMPARE((process).exitStatus(), QProcess::NormalExit);                                    \
        QCOMPARE((process).exitCode(), 0);                                                         \
    } while (false)

// A missing tool skips the test on a developer's machine; in CI, where scripts/deps.sh has
// installed every dependency, it fails it.
#define E2E_REQUIRE_TOOL(ok, why)                                                                  \
    do {                                                                                           \
        if (!(ok)) {                                                                               \
            const QString missing_ = (why);                                                        \
            if (e2e::InCi())                                                                       \
                QFAIL(qPrintable(missing_));                                                       \
            QSKIP(qPrintable(missing_));                                                           \
        }                                                                                          \
    } while (false)
