/*
 * Sets up pairs of connected devices inside one process and waits for them by serving the main
 * thread's event loop. A LoopbackLinks builds two networks, a shared registry and two paired
 * devices; connect() then makes a link on each and spins until both report that they are
 * connected. connectRaw() does the same one layer lower, with a bare listener and client. Handlers
 * and links make progress only while the loop is served, so long work belongs in offMainThread().
 */
#include "LinkBench.h"

#include "CpuTime.h"
#include "link/pairing/LinkKeychain.h"
#include "link/pairing/PairingKey.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <variant>

namespace tavrin::bench {
namespace {

// Only the pointer is kept, so the string given to setProgramName() must live as long as fail()
// may be called.
const char* programName = "bench";

} // namespace

void setProgramName(const char* name) {
    programName = name;
}

void fail(const char* what) {
    std::fprintf(stderr, "%s: %s\n", programName, what);
    std::exit(1);
}

// Sleeps in the event loop between checks, and `done` is looked at again only after an event. A
// condition that another thread makes true therefore needs an event posted after it, as
// offMainThread() does.
void spinUntil(const std::function<bool()>& done) {
    while (!done()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

bool spinUntil(const std::function<bool()>& done, double limit) {
    QElapsedTimer timer;
    timer.start();
    // The condition is checked before the time, so one that holds right at the limit still counts
    // as met.
    while (!done()) {
        if (seconds(timer) >= limit) {
            return false;
        }
        // Does not wait for an event, so the limit is noticed even when none arrives; the price is
        // that the main thread keeps polling.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// An exception that leaves `work` would end the program, as it does on any std::thread.
double offMainThread(const std::function<double()>& work) {
    std::atomic<bool> done = false;
    double result = 0;
    std::thread worker([&] {
        result = work();
        // Set before the wake-up is posted: in the other order the loop could wake, find the
        // condition false and go back to waiting.
        done = true;
        // Wakes the event loop, which may be waiting for an event.
        QMetaObject::invokeMethod(QCoreApplication::instance(), [] {}, Qt::QueuedConnection);
    });
    spinUntil([&] { return done.load(); });
    // The worker refers to this call's locals, and a std::thread must be joined before it is
    // destroyed.
    worker.join();
    return result;
}

double seconds(const QElapsedTimer& timer) {
    return static_cast<double>(timer.nsecsElapsed()) / 1e9;
}

// The keychain and defaults lie in folder_, which is declared first so that path() already works
// in these initializers.
BenchDevice::BenchDevice(Scheduler& scheduler, link::LinkNetwork& network, const QString& name,
                         link::Role role)
    : scheduler_(scheduler), network_(network), role_(role), bundle_(Bundle::compiledDefaults()),
      keychain_(path(QStringLiteral("Keychains")), bundle_.identifierOrFallback(),
                sharedAccessGroup(bundle_) ? QStringList{*sharedAccessGroup(bundle_)} : QStringList{}),
      defaults_(path(QStringLiteral("defaults.ini"))),
      identity_{name, QStringLiteral("iPhone"), QStringLiteral("iPhone"), QStringLiteral("x86_64")} {
    // The desktop role takes an identifier of its own, set before storePairing() passes the bundle
    // on.
    if (role == link::Role::Mac) {
        bundle_.setIdentifier(QStringLiteral("local.tavrin.desktop"));
    }
    storePairing();
}

// Each device saves the same code, which pairs two of them without any exchange between them.
void BenchDevice::storePairing() {
    link::LinkKeychain(keychain_, bundle_, link::roleWord(role_), true)
        .storePairing(*link::PairingKey::fromSaved(kBenchCode));
}

std::unique_ptr<link::TavrinLink> BenchDevice::makeLink() {
    return std::make_unique<link::TavrinLink>(
        role_, false, false,
        link::LinkEnvironment{scheduler_, network_, keychain_, defaults_, bundle_, photoAccess_, identity_,
                              downloadsFolder(), path(QStringLiteral("tmp")), nullptr});
}

// The role is Phone whatever the device's own role is; otherwise only the first flag differs from
// makeLink().
std::unique_ptr<link::TavrinLink> BenchDevice::makeShareLink() {
    return std::make_unique<link::TavrinLink>(
        link::Role::Phone, true, false,
        link::LinkEnvironment{scheduler_, network_, keychain_, defaults_, bundle_, photoAccess_, identity_,
                              downloadsFolder(), path(QStringLiteral("tmp")), nullptr});
}

// The threads are listed after the phone's network is built and before the desktop's, so the one
// new thread found afterwards belongs to the desktop's network. Moving these members apart or
// adding one that starts a thread between them would break that.
LoopbackLinks::LoopbackLinks()
    : phoneNetwork_(&registry_), threadsBeforeMacNetwork_(currentThreads()), macNetwork_(&registry_),
      macIoThread_(threadStartedSince(threadsBeforeMacNetwork_)), scheduler_(clock_),
      phoneLinkNetwork_(phoneNetwork_, registry_), macLinkNetwork_(macNetwork_, registry_),
      phoneDevice_(scheduler_, phoneLinkNetwork_, QStringLiteral("Bench phone"), link::Role::Phone),
      macDevice_(scheduler_, macLinkNetwork_, QStringLiteral("Bench Mac"), link::Role::Mac) {}

void LoopbackLinks::connect() {
    phone_ = phoneDevice_.makeLink();
    mac_ = macDevice_.makeLink();
    phone_->setActive(true);
    mac_->setActive(true);
    spinUntil([&] {
        return phone_->status() == link::Status::Connected && mac_->status() == link::Status::Connected;
    });
}

double LoopbackLinks::reconnectMac(double limit) {
    mac_.reset();
    // Waits for the phone to notice the loss; otherwise its old Connected status could satisfy the
    // wait below too early.
    spinUntil([&] { return phone_->status() != link::Status::Connected; });
    mac_ = macDevice_.makeLink();
    // Started after the link is made, so the time covers activation and connecting but not
    // construction.
    QElapsedTimer timer;
    timer.start();
    mac_->setActive(true);
    const bool connected = spinUntil(
        [&] { return phone_->status() == link::Status::Connected && mac_->status() == link::Status::Connected; },
        limit);
    return connected ? seconds(timer) : limit;
}

void LoopbackLinks::repair() {
    // Both links are gone before the saved pairing is written again; connect() then makes new
    // ones.
    phone_.reset();
    mac_.reset();
    phoneDevice_.storePairing();
    macDevice_.storePairing();
    connect();
}

RawPair connectRaw(net::Network& clientNetwork, net::Network& serverNetwork, const net::Parameters& parameters) {
    RawPair pair;
    // Port 0 lets the system choose a free port, which the client reads back from the listener
    // below.
    auto created = net::Listener::create(serverNetwork, parameters, 0);
    if (!std::holds_alternative<std::unique_ptr<net::Listener>>(created)) {
        fail("cannot listen");
    }
    pair.listener = std::get<std::unique_ptr<net::Listener>>(std::move(created));
    bool serverReady = false;
    bool clientReady = false;
    pair.listener->setNewConnectionHandler([&](std::unique_ptr<net::Connection> connection) {
        pair.server = std::move(connection);
        pair.server->setStateHandler([&](net::Connection::State state, std::optional<net::Error>) {
            // Stays true once set, so a later change of state cannot undo it while the other side
            // is still getting ready.
            serverReady = serverReady || state == net::Connection::State::Ready;
        });
        pair.server->start();
    });
    pair.listener->start();
    pair.client = std::make_unique<net::Connection>(
        clientNetwork, net::HostPort{*net::IPv4Address::parse(QStringLiteral("127.0.0.1")), pair.listener->port()},
        parameters);
    pair.client->setStateHandler([&](net::Connection::State state, std::optional<net::Error>) {
        clientReady = clientReady || state == net::Connection::State::Ready;
    });
    pair.client->start();
    spinUntil([&] { return serverReady && clientReady; });
    // These handlers refer to locals of this call, so they are removed before it returns.
    pair.server->setStateHandler({});
    pair.client->setStateHandler({});
    return pair;
}

Delivery deliverySince(const net::Network& network, const net::DeliveryStats& before) {
    const net::DeliveryStats run = network.deliveryStats().since(before);
    // Nothing received would mean a division by zero below.
    if (run.bytes() == 0) {
        return {};
    }
    const auto microseconds = [](std::chrono::nanoseconds delay) { return static_cast<double>(delay.count()) / 1e3; };
    // Scales to one GiB: 4096 hand-offs for 512 MiB give 8192 per GiB. Delays turn from
    // nanoseconds into microseconds, 2500 ns into 2.5.
    return {static_cast<double>(run.handOffs()) * double(1LL << 30) / static_cast<double>(run.bytes()),
            microseconds(run.delayQuantile(0.5)), microseconds(run.delayQuantile(0.99))};
}

net::Parameters benchTlsParameters() {
    auto tls = net::Parameters::tls({net::cipher_suite::kPskWithAes128GcmSha256,
                                     QByteArray(32, 'k'),
                                     QByteArrayLiteral("tavrin-vask-v1"),
                                     {}});
    if (!tls) {
        fail("no TLS-PSK parameters");
    }
    // Turns off Nagle's algorithm, so small writes are not held back to be merged, which would
    // distort latencies.
    tls->setNoDelay(true);
    return *tls;
}

} // namespace tavrin::bench
