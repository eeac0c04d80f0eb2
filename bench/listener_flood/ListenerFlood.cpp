// The phone's listener against hosts without the code on loopback: how much longer the desktop takes to
// connect while another address opens idle connections as fast as they are closed (rounds interleaved
// with ones without the flood, the median of the per-round ratios), and the resident memory of a burst
// of idle connections from many addresses.

#include "LinkBench.h"
#include "Median.h"
#include "link/pairing/PairingKey.h"

#include <QCoreApplication>
#include <QFile>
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
constexpr int kFloodSockets = 64;
// Bounds the flood even if a round never ends.
constexpr long kFloodConnectionLimit = 5'000'000;
constexpr int kBurstConnections = 3000;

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

// Keeps kFloodSockets idle connections from 127.0.0.2 open, reopening each as soon as the listener
// closes it, until told to stop.
class Flood {
public:
    explicit Flood(std::uint16_t port)
        : worker_([this, port] {
              std::vector<pollfd> fds(kFloodSockets, pollfd{-1, POLLIN, 0});
              while (!stop_ && opened_ < kFloodConnectionLimit) {
                  for (auto& slot : fds) {
                      if (slot.fd < 0 && (slot.fd = openIdle(loopbackAddress(2), port)) >= 0) {
                          ++opened_;
                      }
                  }
                  ::poll(fds.data(), fds.size(), 10);
                  for (auto& slot : fds) {
                      if (slot.fd >= 0 && (slot.revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
                          ::close(slot.fd);
                          slot.fd = -1;
                      }
                  }
              }
              for (auto& slot : fds) {
                  if (slot.fd >= 0) {
                      ::close(slot.fd);
                  }
              }
          }) {}
    ~Flood() {
        stop_ = true;
        worker_.join();
    }
    long opened() const { return opened_; }

private:
    std::atomic<bool> stop_ = false;
    std::atomic<long> opened_ = 0;
    std::thread worker_;
};

double residentMiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return 0;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) {
            return line.mid(6).trimmed().split(' ').front().toDouble() / 1024.0;
        }
    }
    return 0;
}

// Serves the event loop for `seconds`, returning the highest resident size seen.
double serveFor(double seconds) {
    QElapsedTimer timer;
    timer.start();
    double peak = residentMiB();
    while (bench::seconds(timer) < seconds) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        peak = std::max(peak, residentMiB());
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

    std::vector<double> quiet, flooded, ratios;
    long floodConnections = 0;
    for (int round = 0; round < kRounds; ++round) {
        quiet.push_back(links.reconnectMac());
        {
            Flood flood(port);
            serveFor(0.5); // the flood in full swing first
            flooded.push_back(links.reconnectMac());
            floodConnections += flood.opened();
        }
        ratios.push_back(flooded.back() / quiet.back());
    }
    std::printf("desktop connects in %.3f s quietly, %.3f s under a flood from another address "
                "(%ld connections opened); ratio %.2f (median of %d rounds)\n",
                median(quiet), median(flooded), floodConnections, median(ratios), kRounds);
    return 0;
}
