#pragma once

#include "platform/net/Parameters.h"

#include <QByteArray>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tavrin::test {

// The first flight a TLS client with `options` sends (its ClientHello): what any host on the network sees
// of a real peer's connection, and can send again itself without the key.
QByteArray clientHello(const net::TlsOptions& options);

// A TCP connection from `from` (an address of the loopback network) to 127.0.0.1:port that sends
// `firstBytes` (nothing, the start of a hello it never finishes, or a whole hello) and then goes silent,
// whatever it is answered.
class LoopbackSocket {
public:
    LoopbackSocket(const char* from, std::uint16_t port, const QByteArray& firstBytes = {});
    ~LoopbackSocket();
    LoopbackSocket(const LoopbackSocket&) = delete;
    LoopbackSocket& operator=(const LoopbackSocket&) = delete;

    // The listener closed it. What it answered is read and dropped.
    bool closedByListener() const;

private:
    int fd_;
};

// `count` addresses of the loopback network from 127.0.0.`first` on.
std::vector<std::string> loopbackAddresses(int first, int count);

// Who floods: `perAddress` connections from each of `from`.
struct FloodShape {
    const char* name;
    std::vector<std::string> from;
    int perAddress;
};

// Connections of a shape that each send `hello` and go silent, opened again as soon as the listener
// closes one: a flood that only costs its sender a connection. keepUp() reopens the closed ones.
class HelloFlood {
public:
    HelloFlood(const FloodShape& shape, std::uint16_t port, QByteArray hello);
    void keepUp();
    int reopened() const { return reopened_; }

private:
    struct Slot {
        std::string from;
        std::unique_ptr<LoopbackSocket> socket;
    };
    std::uint16_t port_;
    QByteArray hello_;
    std::vector<Slot> slots_;
    int reopened_ = 0;
};

} // namespace tavrin::test
