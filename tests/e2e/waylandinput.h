/*
 * Keeps a helper process running and drives it through its standard input and output: one command
 * line goes out, and the call blocks until one answer line is back. Start must succeed first, as
 * it launches the helper and has it connect to the compositor. Bind and NewId then give the object
 * ids that Request takes, with arguments already encoded by U, F and S. Failures of the helper and
 * of the compositor come back the same way, as an answer that does not begin with "ok".
 */
#pragma once
// The tests' side of quillmere-wlinput (waylandinput_main.cpp): a Wayland client for the
// compositor's input protocols, run as the session user.

#include "session.h"

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>

#include <cstdint>
#include <optional>

namespace e2e {

class WaylandInput {
public:
    // Request arguments: an unsigned integer, a fixed-point number, a string without spaces.
    static QByteArray U(uint32_t v) { return 'u' + QByteArray::number(v); }
    // Four decimals are finer than the protocol's fixed-point step of 1/256, about 0.0039.
    static QByteArray F(double v) { return 'f' + QByteArray::number(v, 'f', 4); }
    static QByteArray S(const QByteArray &s) { return 's' + s; }

    ~WaylandInput() { Stop(helper_); }

    bool Start(const Session &session, const QString &socketPath, QString *error)
    {
        const QString helper = session.Runnable(QStringLiteral(QUILLMERE_WLINPUT_PATH));
        if (helper.isEmpty()) {
            *error = QStringLiteral("cannot copy " QUILLMERE_WLINPUT_PATH " for the session user");
            return false;
        }
        session.Prepare(helper_, helper, {});
        helper_.setStandardErrorFile(session.LogPath(QStringLiteral("wlinput.log")));
        helper_.start();
        if (!helper_.waitForStarted(10000)) {
            *error = QStringLiteral("quillmere-wlinput did not start");
            return false;
        }
        const QByteArray answer = Ask("connect " + QFile::encodeName(socketPath));
        if (answer != "ok") {
            *error = QString::fromLocal8Bit(answer);
            return false;
        }
        return true;
    }

    std::optional<uint32_t> Bind(const QByteArray &interface, uint32_t version, QString *error)
    {
        return Id(Ask("bind " + interface + ' ' + QByteArray::number(version)), error);
    }
    // The reason for a failure is dropped here; the caller sees only that there is no id.
    std::optional<uint32_t> NewId() { return Id(Ask("new"), nullptr); }

    // Sends a request and waits until the compositor has handled it.
    bool Request(uint32_t object, uint16_t opcode, const QList<QByteArray> &args = {})
    {
        QByteArray line =
            "request " + QByteArray::number(object) + ' ' + QByteArray::number(opcode);
        for (const QByteArray &a : args)
            line += ' ' + a;
        const QByteArray answer = Ask(line);
        // Callers get just true or false, so the reason is written to the test's log here.
        if (answer != "ok")
            qWarning("wayland input: %s", answer.constData());
        return answer == "ok";
    }

private:
    // The line must hold no newline of its own, or the helper would see two commands and the
    // answers would no longer match.
    QByteArray Ask(const QByteArray &line)
    {
        if (helper_.state() != QProcess::Running)
            return "error quillmere-wlinput is not running";
        helper_.write(line + '\n');
        // An answer can arrive in pieces, so wait for a whole line; the 30 seconds apply to each
        // wait, not to the sum.
        while (!helper_.canReadLine()) {
            if (!helper_.waitForReadyRead(30000))
                return "error no answer from quillmere-wlinput";
        }
        return helper_.readLine().trimmed();
    }

    static std::optional<uint32_t> Id(const QByteArray &answer, QString *error)
    {
        // "ok 7" gives 7. The space is part of the prefix, so a bare "ok" without an id counts as
        // a failure.
        if (answer.startsWith("ok "))
            return answer.mid(3).toUInt();
        if (error)
            *error = QString::fromLocal8Bit(answer);
        return std::nullopt;
    }

    QProcess helper_;
};

} // namespace e2e
