/*
 * Speaks just enough RFB, the VNC protocol, over one TCP socket to send pointer and key events to
 * a server on this machine. Connect comes first: it takes the handshake in the protocol's fixed
 * order and keeps the desktop's size. Pointer and Key then each build one big-endian message for
 * Send, which discards pending server data before writing.
 */
#include "rfbclient.h"

#include <QtEndian>

namespace {
// Limits each single wait, so a Read or Send that keeps progressing may take longer in total.
constexpr int kTimeoutMs = 5000;

QByteArray Be16(quint16 v)
{
    QByteArray b(2, '\0');
    qToBigEndian(v, b.data());
    return b;
}

QByteArray Be32(quint32 v)
{
    QByteArray b(4, '\0');
    qToBigEndian(v, b.data());
    return b;
}
} // namespace

bool RfbClient::Read(qint64 n, QByteArray *out)
{
    out->clear();
    // Data may arrive in pieces; asking only for the remainder leaves later bytes for the next
    // Read. With n = 0, as for an empty desktop name, it succeeds without waiting.
    while (out->size() < n) {
        if (socket_.bytesAvailable() == 0 && !socket_.waitForReadyRead(kTimeoutMs))
            return false;
        out->append(socket_.read(n - out->size()));
    }
    return true;
}

bool RfbClient::Send(const QByteArray &bytes)
{
    // The server never gets asked for screen updates, but may still send a bell or a clipboard
    // text; dropping them keeps the receive buffer from growing.
    socket_.readAll();
    if (socket_.write(bytes) != bytes.size())
        return false;
    while (socket_.bytesToWrite() > 0)
        if (!socket_.waitForBytesWritten(kTimeoutMs))
            return false;
    return true;
}

bool RfbClient::Connect(quint16 port, QString *error)
{
    const auto fail = [&](const QString &why) {
        *error = why;
        socket_.abort();
        return false;
    };
    socket_.connectToHost(QStringLiteral("127.0.0.1"), port);
    if (!socket_.waitForConnected(kTimeoutMs))
        return fail(QStringLiteral("connect: ") + socket_.errorString());
    QByteArray b;
    if (!Read(12, &b) || !b.startsWith("RFB 003."))
        return fail(QStringLiteral("no RFB greeting"));
    if (!Send("RFB 003.008\n"))
        return fail(QStringLiteral("sending the version failed"));
    if (!Read(1, &b) || b[0] == 0)
        return fail(QStringLiteral("the server offers no security type"));
    QByteArray types;
    // The count is unsigned: as a signed char, 200 would be -56 and Read would return an empty
    // list at once.
    if (!Read(static_cast<quint8>(b[0]), &types) || !types.contains('\1'))
        return fail(QStringLiteral("the server requires authentication"));
    // Type 1 is no authentication; RFB 3.8 still sends a four-byte result, 0 for success.
    if (!Send(QByteArray(1, '\1')) || !Read(4, &b) || qFromBigEndian<quint32>(b.constData()) != 0)
        return fail(QStringLiteral("security handshake failed"));
    // ServerInit: width, height, a 16-byte pixel format, then the desktop's name.
    if (!Send(QByteArray(1, '\1')) || !Read(24, &b))
        return fail(QStringLiteral("no ServerInit"));
    size_ =
        QSize(qFromBigEndian<quint16>(b.constData()), qFromBigEndian<quint16>(b.constData() + 2));
    QByteArray name;
    if (!Read(qFromBigEndian<quint32>(b.constData() + 20), &name))
        return fail(QStringLiteral("ServerInit cut short"));
    return true;
}

bool RfbClient::Pointer(QPoint p, quint8 buttons)
{
    // With button mask 1 (left) at (258, 3) the bytes are 05 01 01 02 00 03.
    return Send(QByteArray(1, '\5') + QByteArray(1, static_cast<char>(buttons))
                + Be16(static_cast<quint16>(p.x())) + Be16(static_cast<quint16>(p.y())));
}

bool RfbClient::Key(quint32 keysym, bool down)
{
    // Two padding bytes precede the keysym: pressing 0xff1b sends 04 01 00 00 00 00 ff 1b.
    return Send(QByteArray(1, '\4') + QByteArray(1, down ? '\1' : '\0') + QByteArray(2, '\0')
                + Be32(keysym));
}
