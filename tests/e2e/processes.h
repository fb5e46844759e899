#pragma once
// The end-to-end tests' child processes: display servers, input helpers and the program.

#include <QProcess>
#include <QString>
#include <QtGlobal>

#include <csignal>
#include <sys/prctl.h>

namespace e2e {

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

} // namespace e2e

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
