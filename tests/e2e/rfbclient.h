// A minimal VNC (RFB 3.8) client that only sends input: pointer moves, buttons and keys. The
// Wayland tests drive the compositor's virtual pointer and keyboard through wayvnc with it.
#pragma once

#include <QPoint>
#include <QSize>
#include <QString>
#include <QTcpSocket>

class RfbClient {
public:
    // Connects and runs the handshake (no authentication, shared session).
    bool Connect(quint16 port, QString *error);
    bool IsConnected() const { return socket_.state() == QAbstractSocket::ConnectedState; }
    void Close() { socket_.abort(); }
    // The size of the output the server shares, from its greeting.
    QSize FramebufferSize() const { return size_; }

    // buttons: bit 0 left, bit 1 middle, bit 2 right.
    bool Pointer(QPoint p, quint8 buttons);
    bool Key(quint32 keysym, bool down);

private:
    bool Read(qint64 n, QByteArray *out);
    bool Send(const QByteArray &bytes);

    QTcpSocket socket_;
    QSize size_;
};
