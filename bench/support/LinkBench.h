#pragma once

// What the link benchmarks share: devices with their own keychain and defaults, pairs of the network
// layer's connections over loopback, and waiting on the event loop.

#include "link/connection/LinkNetwork.h"
#include "link/connection/NetLinkNetwork.h"
#include "link/core/PhotoAccess.h"
#include "link/core/TavrinLink.h"
#include "platform/dnssd/InProcessRegistry.h"
#include "platform/keychain/Keychain.h"
#include "platform/net/Connection.h"
#include "platform/net/Listener.h"
#include "platform/net/Network.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/Scheduler.h"
#include "platform/settings/Bundle.h"
#include "platform/settings/Defaults.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <functional>
#include <limits>
#include <memory>
#include <set>
#include <sys/types.h>

namespace tavrin::bench {

inline const QString kBenchCode = QStringLiteral("00112233445566778899aabbccddeeff");

// Prints "PROGRAM: what" on standard error and ends the program.
[[noreturn]] void fail(const char* what);
void setProgramName(const char* name);

void spinUntil(const std::function<bool()>& done);
// spinUntil() for at most `limit` seconds; false when `done` never held.
bool spinUntil(const std::function<bool()>& done, double limit);
// Runs `work` on a thread of its own while the main thread goes on serving its event loop (the links'
// ticks and keep-alives need it), and returns what `work` returned.
double offMainThread(const std::function<double()>& work);
double seconds(const QElapsedTimer& timer);

// One device's keychain, defaults and identity in a folder of its own, paired with kBenchCode.
class BenchDevice {
public:
    BenchDevice(Scheduler& scheduler, link::LinkNetwork& network, const QString& name, link::Role role);

    std::unique_ptr<link::TavrinLink> makeLink();
    // The share tool's link of a phone (it dials the desktop's share receiver).
    std::unique_ptr<link::TavrinLink> makeShareLink();
    // Saves the bench pairing again, after an unpairing removed it.
    void storePairing();
    const Bundle& bundle() const { return bundle_; }

    QString path(const QString& name) const { return folder_.filePath(name); }
    QString downloadsFolder() const { return path(QStringLiteral("Downloads")); }

private:
    QTemporaryDir folder_;
    Scheduler& scheduler_;
    link::LinkNetwork& network_;
    link::Role role_;
    Bundle bundle_;
    Keychain keychain_;
    Defaults defaults_;
    // A benchmarked phone's user has granted Photos access.
    struct GrantedPhotoAccess final : link::PhotoAccess {
        bool hasInteractiveAccess() const override { return true; }
    } photoAccess_;
    DeviceIdentity identity_;
};

// A phone-role and a desktop-role link over loopback TLS, found through an in-process registry. Each
// device has a network (and so an I/O thread) of its own, as two devices would; baselines use the same two.
class LoopbackLinks {
public:
    LoopbackLinks();

    // Makes both links and waits until they are connected.
    void connect();
    // Replaces the desktop's link with a new one once the phone has seen the old one go, and returns the
    // seconds from the new one's activation to both links connected (`limit`, when they are not by then).
    double reconnectMac(double limit = std::numeric_limits<double>::infinity());
    // Pairs both devices again (after an unpairing) with new links, and waits until they are connected.
    void repair();
    dnssd::Backend& discovery() { return registry_; }

    net::Network& phoneNetwork() { return phoneNetwork_; }
    net::Network& macNetwork() { return macNetwork_; }
    link::TavrinLink& phone() { return *phone_; }
    link::TavrinLink& mac() { return *mac_; }
    BenchDevice& phoneDevice() { return phoneDevice_; }
    const BenchDevice& macDevice() const { return macDevice_; }
    // The desktop network's I/O thread, for its CPU time.
    pid_t macIoThread() const { return macIoThread_; }

private:
    SystemClock clock_;
    dnssd::InProcessRegistry registry_;
    net::Network phoneNetwork_;
    std::set<pid_t> threadsBeforeMacNetwork_;
    net::Network macNetwork_;
    pid_t macIoThread_;
    // After the networks: what the links retire is destroyed with the scheduler and needs the networks.
    QtScheduler scheduler_;
    link::NetLinkNetwork phoneLinkNetwork_;
    link::NetLinkNetwork macLinkNetwork_;
    BenchDevice phoneDevice_;
    BenchDevice macDevice_;
    std::unique_ptr<link::TavrinLink> phone_;
    std::unique_ptr<link::TavrinLink> mac_;
};

// A client and an accepted server connection of the layer, both ready.
struct RawPair {
    std::unique_ptr<net::Listener> listener;
    std::unique_ptr<net::Connection> server;
    std::unique_ptr<net::Connection> client;
};

// The client dials from `clientNetwork` to a listener on `serverNetwork`.
RawPair connectRaw(net::Network& clientNetwork, net::Network& serverNetwork, const net::Parameters& parameters);

// How a network's received bytes came over from its I/O thread in one run: hand-offs per GiB, and the
// median and p99 of the delay from a buffer's hand-off until the main thread took it up.
struct Delivery {
    double handOffsPerGiB = 0;
    double medianMicroseconds = 0;
    double p99Microseconds = 0;
};

// What `network` received since `before`, a copy of its statistics taken when the run began.
Delivery deliverySince(const net::Network& network, const net::DeliveryStats& before);

// The layer's TLS-PSK parameters with the link's cipher suite.
net::Parameters benchTlsParameters();

} // namespace tavrin::bench
