// A minimal Wayland client speaking the wire protocol over the compositor's socket, for the
// input protocols the end-to-end tests drive: it binds globals by interface name and sends
// requests whose arguments are plain numbers (no file descriptors, no arrays).
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

class WaylandClient {
public:
    // A request argument: an integer, a fixed-point number (24.8) or a string.
    struct Arg {
        enum class Kind { Uint, Fixed, String } kind = Kind::Uint;
        uint32_t value = 0;
        QByteArray text;
    };
    static Arg Uint(uint32_t v) { return {Arg::Kind::Uint, v, {}}; }
    static Arg Fixed(double v);
    static Arg String(const QByteArray &s) { return {Arg::Kind::String, 0, s}; }

    WaylandClient() = default;
    ~WaylandClient();
    WaylandClient(const WaylandClient &) = delete;
    WaylandClient &operator=(const WaylandClient &) = delete;

    // Connects to socketPath and reads the compositor's globals.
    bool Connect(const QString &socketPath, QString *error);
    void Disconnect();
    bool HasGlobal(const QByteArray &interface) const { return globals_.contains(interface); }
    // Binds a global at the given version; returns the new object's id.
    std::optional<uint32_t> Bind(const QByteArray &interface, uint32_t version);
    // A new object id for a request that creates one.
    uint32_t NewId() { return nextId_++; }
    bool Request(uint32_t object, uint16_t opcode, const QList<Arg> &args);
    // Waits until the compositor has handled every request sent so far; false on a protocol
    // error or a lost connection.
    bool RoundTrip(QString *error = nullptr);

private:
    struct Global {
        uint32_t name = 0;
        uint32_t version = 0;
    };
    bool Send(const QByteArray &message);
    // Reads and handles events until the callback with id done fires.
    bool ReadUntilDone(uint32_t done, QString *error);

    int fd_ = -1;
    uint32_t nextId_ = 2; // 1 is wl_display
    uint32_t registry_ = 0;
    QHash<QByteArray, Global> globals_;
    QByteArray input_;
};
