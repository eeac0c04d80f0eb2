// The phone's listeners against hosts without the code on loopback: how much longer the real peer takes
// while others open connections that never finish a handshake, and the resident memory of a burst of idle
// connections from many addresses.
//
// Floods of the link's listener (the desktop connecting): idle connections from one other address, as
// fast as they are closed; 8 idle connections from each of 19 addresses; 8 from the desktop's own address
// (hosts behind one router, or another program on its host); 8 hellos from each of 19 addresses, sent one
// byte a second; and hellos that are sent whole and then go silent, each connection opened again as soon
// as the listener closes it (from 19 addresses, 1 or 8 each, and 8 or 20 from the desktop's own address).
// The hello floods send the real peer's own first flight, as a host that saw one on the network could,
// so the listener answers them. The same hello floods go against the desktop's share receiver (the share
// tool connecting) and against the phone's forget listener (the desktop's unpairing reaching it).
//
// Each flood's rounds (5 unless --rounds says) are interleaved with rounds without it (A, B, A, B), and it reports the median of the
// per-round ratios and the slowest time under the flood. A peer that does not get through within 30 s is
// counted at 30 s.

#include "CpuTime.h"
#include "LinkBench.h"
#include "Median.h"
#include "link/connection/NetLinkNetwork.h"
#include "link/pairing/PairingKey.h"

#include <QCoreApplication>
#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace tavrin;

namespace {

// Bounds every flood even if a round never ends.
constexpr long kFloodConnectionLimit = 5'000'000;
constexpr double kFloodTimeLimit = 120.0;
// A real peer not through by then counts as this.
constexpr double kGiveUpAfter = 30.0;
constexpr int kBurstConnections = 3000;
// The start of a TLS record holding a ClientHello, sent a byte at a time by the slow flood.
const QByteArray kHelloStart = QByteArray::fromHex("1603010100010000fc0303");

// A non-blocking TCP connection from `from` to 127.0.0.1:port; -1 when none could be made.
int openIdle(in_addr_t from, std::uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        return -1;
    }
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = from;
    sockaddr_in remote{};
    remote.sin_family = AF_INET;
    remote.sin_port = htons(port);
    remote.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        (::connect(fd, reinterpret_cast<sockaddr*>(&remote), sizeof remote) != 0 && errno != EINPROGRESS)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

in_addr_t loopbackAddress(int host) {
    return htonl((127u << 24) | static_cast<in_addr_t>(host));
}

// The first flight a real peer sends: what a connection with `tls` writes before it hears anything.
QByteArray firstFlightOf(net::Network& network, dnssd::Backend& discovery, const link::TlsSettings& tls) {
    const int server = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (server < 0 || ::bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(server, 1) != 0 || ::getsockname(server, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        bench::fail("cannot listen for a first flight");
    }
    link::NetLinkNetwork links(network, discovery);
    auto client = links.makeConnection(
        net::HostPort{*net::IPv4Address::parse(QStringLiteral("127.0.0.1")), ntohs(address.sin_port)}, tls);
    client->start();
    QByteArray flight;
    std::atomic<bool> read = false;
    std::thread reader([&] {
        const int accepted = ::accept(server, nullptr, nullptr);
        // One TLS record: a 5-byte header whose last two bytes are the length of what follows.
        char buffer[16384];
        while (accepted >= 0) {
            const ssize_t got = ::recv(accepted, buffer, sizeof buffer, 0);
            if (got <= 0) {
                break;
            }
            flight.append(buffer, got);
            if (flight.size() >= 5 &&
                flight.size() >= 5 + ((static_cast<unsigned char>(flight[3]) << 8) |
                                      static_cast<unsigned char>(flight[4]))) {
                break;
            }
        }
        if (accepted >= 0) {
            ::close(accepted);
        }
        read = true;
    });
    bench::spinUntil([&] { return read.load(); }, 5.0);
    reader.join();
    client->cancel();
    ::close(server);
    if (flight.isEmpty()) {
        bench::fail("no first flight");
    }
    return flight;
}

enum class Sends {
    Nothing,     // connects and waits
    SlowHello,   // the start of a hello, a byte a second
    WholeHello,  // a real peer's first flight at once, then silence
};

// Who floods: `perHost` connections from each of `hosts` addresses from 127.0.0.`firstHost` on.
struct FloodShape {
    const char* name;
    int firstHost;
    int hosts;
    int perHost;
    Sends sends;
};

// Keeps the shape's connections open, reopening each as soon as the listener closes it, until told to
// stop (or its limits are reached).
class Flood {
public:
    Flood(std::uint16_t port, const FloodShape& shape, QByteArray hello)
        : hello_(std::move(hello)), worker_([this, port, shape] { run(port, shape); }) {}
    ~Flood() {
        stop_ = true;
        worker_.join();
    }
    long opened() const { return opened_; }

private:
    struct Slot {
        in_addr_t from = 0;
        int fd = -1;
        qsizetype sent = 0;
        double nextByteAt = 0;
    };

    // Sends what the shape sends next on the slot's connection.
    void feed(Slot& slot, const FloodShape& shape, double now) const {
        if (shape.sends == Sends::SlowHello && slot.sent < kHelloStart.size() && now >= slot.nextByteAt &&
            ::send(slot.fd, kHelloStart.constData() + slot.sent, 1, MSG_NOSIGNAL | MSG_DONTWAIT) == 1) {
            ++slot.sent;
            slot.nextByteAt = now + 1.0;
        }
        if (shape.sends == Sends::WholeHello && slot.sent < hello_.size()) {
            const ssize_t sent = ::send(slot.fd, hello_.constData() + slot.sent,
                                        static_cast<std::size_t>(hello_.size() - slot.sent),
                                        MSG_NOSIGNAL | MSG_DONTWAIT);
            if (sent > 0) {
                slot.sent += sent;
            }
        }
    }

    // True when the listener has closed the slot's connection. What it answered is read and dropped.
    static bool closedByListener(const Slot& slot, short events) {
        if ((events & (POLLHUP | POLLERR)) != 0) {
            return true;
        }
        if ((events & POLLIN) == 0) {
            return false;
        }
        char buffer[4096];
        const ssize_t got = ::recv(slot.fd, buffer, sizeof buffer, MSG_DONTWAIT);
        return got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
    }

    void run(std::uint16_t port, const FloodShape& shape) {
        std::vector<Slot> slots;
        for (int host = 0; host < shape.hosts; ++host) {
            for (int i = 0; i < shape.perHost; ++i) {
                slots.push_back(Slot{loopbackAddress(shape.firstHost + host)});
            }
        }
        std::vector<pollfd> fds(slots.size());
        QElapsedTimer timer;
        timer.start();
        while (!stop_ && opened_ < kFloodConnectionLimit && bench::seconds(timer) < kFloodTimeLimit) {
            const double now = bench::seconds(timer);
            for (std::size_t i = 0; i < slots.size(); ++i) {
                Slot& slot = slots[i];
                if (slot.fd < 0 && (slot.fd = openIdle(slot.from, port)) >= 0) {
                    ++opened_;
                    slot.sent = 0;
                    slot.nextByteAt = now + 0.05;
                }
                if (slot.fd >= 0) {
                    feed(slot, shape, now);
                }
                const bool writing = shape.sends == Sends::WholeHello && slot.sent < hello_.size();
                fds[i] = pollfd{slot.fd, static_cast<short>(POLLIN | (writing ? POLLOUT : 0)), 0};
            }
            ::poll(fds.data(), fds.size(), 10);
            for (std::size_t i = 0; i < slots.size(); ++i) {
                if (slots[i].fd >= 0 && closedByListener(slots[i], fds[i].revents)) {
                    ::close(slots[i].fd);
                    slots[i].fd = -1;
                }
            }
        }
        for (const Slot& slot : slots) {
            if (slot.fd >= 0) {
                ::close(slot.fd);
            }
        }
    }

    const QByteArray hello_;
    std::atomic<bool> stop_ = false;
    std::atomic<long> opened_ = 0;
    std::thread worker_;
};

// Serves the event loop for `seconds`, returning the highest resident size seen.
double serveFor(double seconds) {
    QElapsedTimer timer;
    timer.start();
    double peak = bench::residentMiB();
    while (bench::seconds(timer) < seconds) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        peak = std::max(peak, bench::residentMiB());
    }
    return peak;
}

// The port of a service in the in-process registry, waiting a moment for it to be advertised.
std::uint16_t portOf(bench::LoopbackLinks& links, const QString& name) {
    std::uint16_t found = 0;
    bench::spinUntil(
        [&] {
            std::optional<std::uint16_t> port;
            auto resolve = links.discovery().resolve(
                {name, QStringLiteral("_tavrin-vask._tcp")},
                [&](std::optional<dnssd::ResolvedService> service, auto) { port = service ? service->port : 0; });
            bench::spinUntil([&] { return port.has_value(); });
            found = *port;
            return found != 0;
        },
        5.0);
    if (found == 0) {
        bench::fail("cannot find a listener");
    }
    return found;
}

// Seconds until `done` holds after `begin`, at most kGiveUpAfter.
double timeUntil(const std::function<void()>& begin, const std::function<bool()>& done) {
    QElapsedTimer timer;
    timer.start();
    begin();
    if (!bench::spinUntil(done, kGiveUpAfter)) {
        return kGiveUpAfter;
    }
    return bench::seconds(timer);
}

// One listener under test: where it listens, the first flight its real peer sends, and one measurement of
// that peer getting through (which leaves things ready for the next).
struct Target {
    const char* name;
    std::function<std::uint16_t()> port;
    QByteArray firstFlight;
    std::function<double()> realPeer;
};

void runFloods(const Target& target, const std::vector<FloodShape>& shapes, int rounds) {
    for (const FloodShape& shape : shapes) {
        std::vector<double> quiet, flooded, ratios;
        long floodConnections = 0;
        for (int round = 0; round < rounds; ++round) {
            quiet.push_back(target.realPeer());
            {
                Flood flood(target.port(), shape, target.firstFlight);
                serveFor(shape.sends == Sends::SlowHello ? 2.0 : 0.5); // the flood in full swing first
                flooded.push_back(target.realPeer());
                floodConnections += flood.opened();
            }
            ratios.push_back(flooded.back() / quiet.back());
        }
        std::printf("%s, flood from %s (%ld connections opened): %.3f s quietly, %.3f s flooded "
                    "(slowest %.3f s); ratio %.2f (median of %d rounds)\n",
                    target.name, shape.name, floodConnections, bench::median(quiet), bench::median(flooded),
                    *std::max_element(flooded.begin(), flooded.end()), bench::median(ratios), rounds);
        std::fflush(stdout);
    }
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    bench::setProgramName("listener_flood");
    // listener_flood [--rounds N] [link] [share] [forget]: all three listeners, 5 rounds, by default.
    QStringList only = app.arguments().mid(1);
    int rounds = 5;
    if (const qsizetype at = only.indexOf(QStringLiteral("--rounds")); at >= 0 && at + 1 < only.size()) {
        rounds = std::max(1, only.at(at + 1).toInt());
        only.remove(at, 2);
    }
    const auto wanted = [&](const char* what) { return only.isEmpty() || only.contains(QLatin1String(what)); };
    bench::LoopbackLinks links;
    links.connect();
    const auto key = *link::PairingKey::fromSaved(bench::kBenchCode);
    const auto linkPort = [&] { return portOf(links, key.serviceName()); };

    // The burst first, so that nothing before it has raised the process's memory.
    const double before = serveFor(0.5);
    std::vector<int> burst;
    for (int i = 0; i < kBurstConnections; ++i) {
        // Spread over 200 addresses, 15 connections each.
        if (const int fd = openIdle(loopbackAddress(2 + i % 200), linkPort()); fd >= 0) {
            burst.push_back(fd);
        }
    }
    const double peak = serveFor(2.0);
    for (const int fd : burst) {
        ::close(fd);
    }
    const double after = serveFor(2.0);
    std::printf("burst of %zu idle connections: resident %.1f MiB before, %.1f MiB at peak, %.1f MiB after\n",
                burst.size(), before, peak, after);

    const auto& macBundle = links.macDevice().bundle();
    const Target linkListener{
        "link listener, the desktop connects",
        linkPort,
        firstFlightOf(links.macNetwork(), links.discovery(), key.tlsSettings({}, macBundle)),
        [&] { return links.reconnectMac(kGiveUpAfter); },
    };
    const Target shareReceiver{
        "share receiver, the share tool connects",
        [&] { return portOf(links, key.shareServiceName()); },
        firstFlightOf(links.phoneNetwork(), links.discovery(),
                      key.tlsSettings({.sharing = true}, links.phoneDevice().bundle())),
        [&] {
            auto share = links.phoneDevice().makeShareLink();
            return timeUntil([&] { share->setActive(true); },
                             [&] { return share->status() == link::Status::Connected; });
        },
    };
    const Target forgetListener{
        "forget listener, the desktop's unpairing reaches the phone",
        [&] { return portOf(links, QStringLiteral("forget-phone-") + key.serviceName()); },
        firstFlightOf(links.macNetwork(), links.discovery(), key.tlsSettings({.revoking = true}, macBundle)),
        [&] {
            portOf(links, QStringLiteral("forget-phone-") + key.serviceName()); // it listens
            const double seconds = timeUntil([&] { links.mac().revokePairing(); },
                                             [&] { return !links.phone().pairedKey(); });
            links.repair();
            return seconds;
        },
    };

    const std::vector<FloodShape> hellosAgainEachTime = {
        {"19 addresses, 1 hello each, reopened", 2, 19, 1, Sends::WholeHello},
        {"19 addresses, 8 hellos each, reopened", 2, 19, 8, Sends::WholeHello},
        {"the peer's own address, 8 hellos, reopened", 1, 1, 8, Sends::WholeHello},
        {"the peer's own address, 20 hellos, reopened", 1, 1, 20, Sends::WholeHello},
    };
    std::vector<FloodShape> linkShapes = {
        {"one other address, 64 idle", 2, 1, 64, Sends::Nothing},
        {"19 addresses, 8 idle each", 2, 19, 8, Sends::Nothing},
        {"the desktop's own address, 8 idle", 1, 1, 8, Sends::Nothing},
        {"19 addresses, 8 hellos each a byte a second", 2, 19, 8, Sends::SlowHello},
    };
    linkShapes.insert(linkShapes.end(), hellosAgainEachTime.begin(), hellosAgainEachTime.end());

    if (wanted("link")) {
        runFloods(linkListener, linkShapes, rounds);
    }
    if (wanted("share")) {
        runFloods(shareReceiver, hellosAgainEachTime, rounds);
    }
    if (wanted("forget")) {
        runFloods(forgetListener, hellosAgainEachTime, rounds);
    }
    return 0;
}
