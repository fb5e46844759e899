/*
 * Requests are packed into bytes and written to the socket at once, while events are read only
 * during a round trip. Connecting asks for the registry and makes such a trip, which fills the
 * table of globals that binding looks names up in. While reading, only protocol errors, announced
 * globals and the awaited callback have an effect; other events are dropped. New ids come from one
 * counter that starts afresh with each connection, so ids from an earlier connection must not be
 * used again.
 */
#include "waylandclient.h"

#include <QFile>
#include <QtEndian>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {
constexpr uint32_t kDisplay = 1;
// wl_display requests and events
constexpr uint16_t kSync = 0;
constexpr uint16_t kGetRegistry = 1;
constexpr uint16_t kError = 0;
// wl_registry
constexpr uint16_t kBind = 0;
// Requests and events are numbered separately, so 0 is bind when sent to the registry and global
// when received from it.
constexpr uint16_t kGlobal = 0;
// A loaded machine may keep the compositor busy for a while.
constexpr int kTimeoutMs = 15000;

void PutU32(QByteArray &out, uint32_t v)
{
    const uint32_t le = qToLittleEndian(v);
    out.append(reinterpret_cast<const char *>(&le), sizeof le);
}

uint32_t U32At(const QByteArray &in, qsizetype at)
{
    return qFromLittleEndian<uint32_t>(in.constData() + at);
}

// A string argument: its length with the terminating NUL, the bytes, padding to 32 bits.
void PutString(QByteArray &out, const QByteArray &s)
{
    // For "wl_seat" this writes the length 8, seven letters and the NUL, and needs no padding;
    // "wl_shm" has length 7 and gets one padding byte.
    PutU32(out, static_cast<uint32_t>(s.size() + 1));
    out.append(s);
    out.append('\0');
    // The padding is measured on the whole buffer, which works because each argument before this
    // one also ended on a multiple of 4.
    while (out.size() % 4 != 0)
        out.append('\0');
}

QByteArray StringAt(const QByteArray &in, qsizetype *at)
{
    const uint32_t length = U32At(in, *at);
    // The NUL is counted in the length but left out of the result; a length of 0 is a null string
    // and gives an empty one. With length 5, the position moves by 4 + 8 = 12, past the padding.
    const QByteArray s = in.mid(*at + 4, length > 0 ? length - 1 : 0);
    *at += 4 + ((length + 3) & ~3U);
    return s;
}
} // namespace

WaylandClient::Arg WaylandClient::Fixed(double v)
{
    // The value is counted in 256ths: 1.5 becomes 384, and -1 becomes -256, sent as the two's
    // complement bits 0xffffff00.
    return {
        Arg::Kind::Fixed, static_cast<uint32_t>(static_cast<int32_t>(std::lround(v * 256))), {}};
}

WaylandClient::~WaylandClient() { Disconnect(); }

void WaylandClient::Disconnect()
{
    if (fd_ >= 0)
        ::close(fd_);
    // Ids, globals and half-read input belong to the closed connection, so all are reset before
    // another one can start. Calling this twice is harmless, as the descriptor is then -1.
    fd_ = -1;
    nextId_ = 2;
    registry_ = 0;
    globals_.clear();
    input_.clear();
}

bool WaylandClient::Connect(const QString &socketPath, QString *error)
{
    Disconnect();
    const QByteArray path = QFile::encodeName(socketPath);
    sockaddr_un addr{};
    // A path that just fills the array is refused as well, since the terminating NUL needs a byte;
    // the zeroed struct supplies it.
    if (path.size() >= static_cast<qsizetype>(sizeof addr.sun_path)) {
        *error = QStringLiteral("socket path too long: ") + socketPath;
        return false;
    }
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.constData(), path.size());
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0 || ::connect(fd_, reinterpret_cast<const sockaddr *>(&addr), sizeof addr) != 0) {
        *error = QStringLiteral("cannot connect to %1: %2")
                     .arg(socketPath, QString::fromLocal8Bit(std::strerror(errno)));
        // Disconnecting comes after the message is built, because close() may change errno.
        Disconnect();
        return false;
    }
    registry_ = NewId();
    // The globals are announced in reply to get_registry, ahead of the sync callback, so the table
    // is filled when the round trip ends.
    return Request(kDisplay, kGetRegistry, {Uint(registry_)}) && RoundTrip(error);
}

std::optional<uint32_t> WaylandClient::Bind(const QByteArray &interface, uint32_t version)
{
    const auto global = globals_.constFind(interface);
    if (global == globals_.constEnd() || global->version < version)
        return std::nullopt;
    const uint32_t id = NewId();
    // bind's new_id has no fixed interface, so the interface and version travel with it.
    if (!Request(registry_, kBind,
                 {Uint(global->name), String(interface), Uint(version), Uint(id)}))
        return std::nullopt;
    // The id is returned without waiting for the compositor; if it rejects the bind, the next
    // round trip reports the error.
    return id;
}

bool WaylandClient::Request(uint32_t object, uint16_t opcode, const QList<Arg> &args)
{
    QByteArray body;
    for (const Arg &a : args) {
        if (a.kind == Arg::Kind::String)
            PutString(body, a.text);
        else
            PutU32(body, a.value);
    }
    QByteArray message;
    PutU32(message, object);
    // The size fills the upper 16 bits and includes the 8-byte header: get_registry with its one
    // argument gives 12 << 16 | 1, or 0x000c0001.
    PutU32(message, (static_cast<uint32_t>(body.size() + 8) << 16) | opcode);
    return Send(message + body);
}

bool WaylandClient::Send(const QByteArray &message)
{
    qsizetype sent = 0;
    while (fd_ >= 0 && sent < message.size()) {
        // The socket may take only part of the message, so the loop goes on from what was sent.
        // MSG_NOSIGNAL turns a closed connection into an error return instead of a SIGPIPE that
        // would end the process.
        const ssize_t n =
            ::send(fd_, message.constData() + sent, message.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        sent += n;
    }
    return fd_ >= 0;
}

bool WaylandClient::RoundTrip(QString *error)
{
    QString ignored;
    QString &why = error ? *error : ignored;
    const uint32_t callback = NewId();
    // The compositor handles requests in order, so the answer to this sync shows that the earlier
    // ones have been dealt with.
    if (!Request(kDisplay, kSync, {Uint(callback)})) {
        why = QStringLiteral("the compositor closed the connection");
        return false;
    }
    return ReadUntilDone(callback, &why);
}

bool WaylandClient::ReadUntilDone(uint32_t done, QString *error)
{
    for (;;) {
        // Handle every whole message read so far.
        while (input_.size() >= 8) {
            const uint32_t object = U32At(input_, 0);
            const uint32_t sizeAndOpcode = U32At(input_, 4);
            const qsizetype size = sizeAndOpcode >> 16;
            const uint16_t opcode = sizeAndOpcode & 0xffff;
            // Without this check a size of 0 would remove nothing from the input and the loop
            // would never end.
            if (size < 8) {
                *error = QStringLiteral("malformed message from the compositor");
                return false;
            }
            // The rest of this message is still to come; what is here stays in the input until the
            // next read adds to it.
            if (input_.size() < size)
                break;
            const QByteArray message = input_.left(size);
            input_.remove(0, size);
            qsizetype at = 8;
            if (object == kDisplay && opcode == kError) {
                const uint32_t culprit = U32At(message, at);
                const uint32_t code = U32At(message, at + 4);
                at += 8;
                *error = QStringLiteral("protocol error %1 on object %2: %3")
                             .arg(code)
                             .arg(culprit)
                             .arg(QString::fromUtf8(StringAt(message, &at)));
                return false;
            }
            if (object == registry_ && opcode == kGlobal) {
                const uint32_t name = U32At(message, at);
                at += 4;
                const QByteArray interface = StringAt(message, &at);
                // A later global with the same interface replaces the earlier one, so binding by
                // name gets the last announced.
                globals_.insert(interface, {name, U32At(message, at)});
            }
            if (object == done)
                return true;
        }
        pollfd p{fd_, POLLIN, 0};
        // The timeout covers one wait for data and starts again after each read, so it does not
        // limit the whole round trip.
        const int ready = ::poll(&p, 1, kTimeoutMs);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0) {
            *error = QStringLiteral("the compositor did not answer");
            return false;
        }
        char buffer[4096];
        const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            *error = QStringLiteral("the compositor closed the connection");
            return false;
        }
        input_.append(buffer, n);
    }
}
