// The phone's listener against hosts without the code on loopback: how much longer the desktop takes to
// connect while others open connections that never finish a handshake, and the resident memory of a burst
// of idle connections from many addresses. Floods: idle connections from one other address, as fast as
// they are closed; 8 idle connections from each of 19 addresses; 8 from the desktop's own address (hosts
// behind one router, or another program on its host); and 8 hellos from each of 19 addresses, sent one
// byte a second. Each flood's rounds are interleaved with rounds without it (A, B, A, B), and it reports
// the median of the per-round ratios and the slowest connect under the flood.

#include "CpuTime.h"
#include "LinkBench.h"
#include "Median.h"
#include "link/pairing/PairingKey.h"

#include <QCoreApplication>
#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace tavrin;

namespace {

constexpr int kRounds = 5;
// Bounds every flood even if a round never ends.
constexpr long kFloodConnectionLimit = 5'000'000;
constexpr double kFloodTimeLimit = 120.0;
constexpr int kBurstConnections = 3000;
// The start of a TLS record holding a ClientHello, sent a byte at a time by the slow flood.
constexpr unsigned char kHelloStart[] = {0x16, 0x03, 0x01, 0x01, 0x00, 0x01, 0x00, 0x00, 0xfc, 0x03, 0x03};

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

// Who floods: `perHost` connections from each of `hosts` addresses from 127.0.0.`firstHost` on, idle or
// sending a hello a byte a second.
struct FloodShape {
    const char* name;
    int firstHost;
    int hosts;
    int perHost;
    bool slowHello;
};

// Keeps the shape's connections open, reopening each as soon as the listener closes it, until told to
// stop (or its limits are reached).
class Flood {
public:
    Flood(std::uint16_t port, const FloodShape& shape) : worker_([this, port, shape] { run(port, shape); }) {}
    ~Flood() {
        stop_ = true;
        worker_.join();
    }
    long opened() const { return opened_; }

private:
    struct Slot {
        in_addr_t from = 0;
        int fd = -1;
        std::size_t sent = 0;
        double nextByteAt = 0;
    };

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
                if (shape.slowHello && slot.fd >= 0 && slot.sent < sizeof kHelloStart && now >= slot.nextByteAt &&
                    ::send(slot.fd, &kHelloStart[slot.sent], 1, MSG_NOSIGNAL | MSG_DONTWAIT) == 1) {
                    ++slot.sent;
                    slot.nextByteAt = now + 1.0;
                }
                fds[i] = pollfd{slot.fd, POLLIN, 0};
            }
            ::poll(fds.data(), fds.size(), 10);
            for (std::size_t i = 0; i < slots.size(); ++i) {
                if (slots[i].fd >= 0 && (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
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

std::uint16_t phoneListenerPort(bench::LoopbackLinks& links) {
    const auto key = *link::PairingKey::fromSaved(bench::kBenchCode);
    std::optional<std::uint16_t> port;
    auto resolve = links.discovery().resolve(
        {key.serviceName(), QStringLiteral("_tavrin-vask._tcp")},
        [&](std::optional<dnssd::ResolvedService> service, auto) { port = service ? service->port : 0; });
    bench::spinUntil([&] { return port.has_value(); });
    if (*port == 0) {
        bench::fail("cannot find the phone's listener");
    }
    return *port;
}

using tavrin::bench::median;

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    bench::setProgramName("listener_flood");
    bench::LoopbackLinks links;
    links.connect();
    const std::uint16_t port = phoneListenerPort(links);

    // The burst first, so that nothing before it has raised the process's memory.
    const double before = serveFor(0.5);
    std::vector<int> burst;
    for (int i = 0; i < kBurstConnections; ++i) {
        // Spread over 200 addresses, 15 connections each.
        if (const int fd = openIdle(loopbackAddress(2 + i % 200), port); fd >= 0) {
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

    const FloodShape shapes[] = {
        {"one other address, 64 idle", 2, 1, 64, false},
        {"19 addresses, 8 idle each", 2, 19, 8, false},
        {"the desktop's own address, 8 idle", 1, 1, 8, false},
        {"19 addresses, 8 hellos each a byte a second", 2, 19, 8, true},
    };
    for (const FloodShape& shape : shapes) {
        std::vector<double> quiet, flooded, ratios;
        long floodConnections = 0;
        for (int round = 0; round < kRounds; ++round) {
            quiet.push_back(links.reconnectMac());
            {
                Flood flood(port, shape);
                serveFor(shape.slowHello ? 2.0 : 0.5); // the flood in full swing first
                flooded.push_back(links.reconnectMac());
                floodConnections += flood.opened();
            }
            ratios.push_back(flooded.back() / quiet.back());
        }
        std::printf("flood from %s (%ld connections opened): desktop connects in %.3f s quietly, %.3f s "
                    "flooded (slowest %.3f s); ratio %.2f (median of %d rounds)\n",
                    shape.name, floodConnections, median(quiet), median(flooded),
                    *std::max_element(flooded.begin(), flooded.end()), median(ratios), kRounds);
    }
    return 0;
}
