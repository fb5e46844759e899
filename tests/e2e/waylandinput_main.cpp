// quillmere-wlinput: speaks a compositor's input protocols for the end-to-end tests. It runs
// as the compositor's own user, because a compositor may offer its input protocols only to
// clients it can identify (KWin reads the client's executable), and takes one command a line
// on stdin, answering each with "ok [id]" or "error <why>" once the compositor has handled it:
//
//   connect <socket path>
//   bind <interface> <version>               -> ok <object id>
//   new                                      -> ok <object id for a creating request>
//   request <object> <opcode> [u<n> | f<x> | s<text>]...
#include "waylandclient.h"

#include <QByteArray>
#include <QList>

#include <cstdio>
#include <iostream>
#include <string>

namespace {
QByteArray Handle(WaylandClient &wayland, const QList<QByteArray> &words)
{
    const QByteArray &command = words.value(0);
    QString error;
    if (command == "connect" && words.size() == 2)
        return wayland.Connect(QString::fromLocal8Bit(words[1]), &error)
                   ? QByteArray("ok")
                   : "error " + error.toLocal8Bit();
    if (command == "bind" && words.size() == 3) {
        // Globals may come after the connection, as the compositor sets up its devices.
        if (!wayland.HasGlobal(words[1]) && !wayland.RoundTrip(&error))
            return "error " + error.toLocal8Bit();
        const auto id = wayland.Bind(words[1], words[2].toUInt());
        if (!id)
            return "error no global " + words[1] + " at version " + words[2];
        return wayland.RoundTrip(&error) ? "ok " + QByteArray::number(*id)
                                         : "error " + error.toLocal8Bit();
    }
    if (command == "new")
        return "ok " + QByteArray::number(wayland.NewId());
    if (command == "request" && words.size() >= 3) {
        QList<WaylandClient::Arg> args;
        for (const QByteArray &word : words.mid(3)) {
            const QByteArray value = word.mid(1);
            switch (word.isEmpty() ? 0 : word.at(0)) {
            case 'u': args << WaylandClient::Uint(value.toUInt()); break;
            case 'f': args << WaylandClient::Fixed(value.toDouble()); break;
            case 's': args << WaylandClient::String(value); break;
            default: return "error bad argument " + word;
            }
        }
        if (!wayland.Request(words[1].toUInt(), static_cast<uint16_t>(words[2].toUInt()), args))
            return "error the compositor closed the connection";
        return wayland.RoundTrip(&error) ? QByteArray("ok") : "error " + error.toLocal8Bit();
    }
    return "error unknown command";
}
} // namespace

int main()
{
    WaylandClient wayland;
    std::string line;
    while (std::getline(std::cin, line)) {
        const QList<QByteArray> words = QByteArray::fromStdString(line).simplified().split(' ');
        std::cout << Handle(wayland, words).toStdString() << std::endl;
    }
    return 0;
}
