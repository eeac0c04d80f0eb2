#pragma once

#include "pairing/PhonePeerPairing.h"
#include "support/MemoryNetwork.h"

namespace tavrin::pairing {

// A browser whose state the test reports, and a network that hands them out and fails listeners on
// request; everything else is the in-memory network.
struct ScriptedBrowser final : link::LinkBrowser {
    StateHandler state;
    // Points at the network's count of living browsers, so the network must outlive each browser
    // it hands out.
    int* live;
    explicit ScriptedBrowser(int* count) : live(count) { ++*live; }
    ~ScriptedBrowser() override { --*live; }
    void setStateHandler(StateHandler handler) override { state = std::move(handler); }
    ResultsHandler results;
    void setResultsHandler(ResultsHandler handler) override { results = std::move(handler); }
    void start() override {}
    // Dropping both handlers makes a later show() or report() on this browser do nothing, so a
    // test can deliver late results without reaching the pairing.
    void cancel() override {
        state = nullptr;
        results = nullptr;
    }
};

struct ScriptedNetwork final : link::LinkNetwork {
    link::test::MemoryNetwork& inner;
    // Plain pointers, as the caller of makeBrowser owns the browsers. Entries stay here after a
    // browser is destroyed, so look at liveBrowsers before using one.
    std::vector<ScriptedBrowser*> browsers;
    int liveBrowsers = 0;
    // The number of coming makeListener calls that fail: with 2, the next two return an error and
    // the third reaches the in-memory network.
    int failingListeners = 0;
    int listenersMade = 0;

    explicit ScriptedNetwork(link::test::MemoryNetwork& network) : inner(network) {}
    std::shared_ptr<link::LinkConnection> makeConnection(const net::Endpoint& to, const link::TlsSettings& tls) override {
        return inner.makeConnection(to, tls);
    }
    std::variant<std::unique_ptr<link::LinkListener>, net::Error> makeListener(const link::TlsSettings& tls,
                                                                               std::uint16_t port) override {
        // Counted before the failure check, so failed attempts are included and a test can see
        // retries.
        ++listenersMade;
        if (failingListeners > 0) {
            --failingListeners;
            return net::Error{net::Error::Domain::Posix, 98};
        }
        return inner.makeListener(tls, port);
    }
    std::unique_ptr<link::LinkBrowser> makeBrowser(const QString&, bool) override {
        auto browser = std::make_unique<ScriptedBrowser>(&liveBrowsers);
        browsers.push_back(browser.get());
        return browser;
    }
    // Browse results as the current browser would deliver them.
    void show(const std::vector<dnssd::BrowseResult>& results) {
        if (browsers.back()->results) {
            browsers.back()->results(results);
        }
    }
    // The error goes along with whatever state is reported. As with show(), the browser made last
    // must still be alive.
    void report(link::BrowserState state) {
        if (browsers.back()->state) {
            browsers.back()->state(state, net::Error{net::Error::Domain::Dns, -65563});
        }
    }
};

// A phone-peer link that records what the pairing asks of it; it pairs when the test says so.
struct FakePeerLink final : PeerLink {
    // No method here changes this field; a test sets it to make the pairing succeed.
    bool paired = false;
    link::Status linkStatus = link::Status::Unpaired;
    std::optional<QString> linkIssue;
    // When set, beginPhonePairing gives an issue and returns false, recording nothing and leaving
    // the status as it was.
    bool refuses = false;
    struct Began {
        QString secret;
        bool listens = false;
        bool requiresConfirmation = false;
        std::optional<net::Endpoint> endpoint;
    };
    std::vector<Began> began;
    // Kept from the latest beginPhonePairing; a test calls it with a port to act as the link's
    // listener coming up.
    std::function<void(std::uint16_t)> listenerReady;
    std::vector<QString> confirmed;
    int abandoned = 0;
    std::vector<QString> abandonedPhonePairings;

    bool holdsPairingKey() const override { return paired; }
    link::Status status() const override { return linkStatus; }
    std::optional<QString> issue() const override { return linkIssue; }
    bool beginPhonePairing(const QString& secret, bool listens, bool requiresConfirmation,
                           std::optional<net::Endpoint> endpoint, std::function<void(std::uint16_t)> ready) override {
        if (refuses) {
            linkIssue = QStringLiteral("This iPhone is no longer available to pair.");
            return false;
        }
        began.push_back({secret, listens, requiresConfirmation, std::move(endpoint)});
        listenerReady = std::move(ready);
        linkStatus = link::Status::Pairing;
        return true;
    }
    void confirmPhonePairing(const QString& secret) override { confirmed.push_back(secret); }
    // Just counted: the status stays at Pairing until the test changes it.
    void abandonPairing() override { ++abandoned; }
    void abandonPhonePairing(const QString& secret) override { abandonedPhonePairings.push_back(secret); }
};

struct Granted final : link::PhotoAccess {
    bool hasInteractiveAccess() const override { return true; }
};

// Photos access a test grants or takes away; granted at first.
struct FakePhotos final : link::PhotoAccess {
    bool granted = true;
    bool hasInteractiveAccess() const override { return granted; }
};

// Records the connections that reach an aimed offer; the claim exchange itself lives elsewhere.
struct RecordingIntake final : OfferTransport {
    // Holding the connections keeps them from being destroyed once the pairing has handed them
    // over.
    std::vector<std::shared_ptr<link::LinkConnection>> accepted;
    std::vector<ReverseDial> dials;
    int resets = 0;
    bool busy() const override { return false; }
    void dialBack(const OutgoingOffer&, const PairingProof&, ReverseDial dial) override { dials.push_back(std::move(dial)); }
    void accept(std::shared_ptr<link::LinkConnection> connection, const OutgoingOffer&) override {
        accepted.push_back(std::move(connection));
    }
    void reset() override { ++resets; }
};

// One phone's controller with a fake link, on any network, its offer's connections recorded.
struct RecordingPhone {
    FakePeerLink link;
    FakePhotos photos;
    RecordingIntake intake;
    // Declared last because it is built on the members above and holds on to them; it is then also
    // destroyed first, while they still exist.
    PhonePeerPairing pairing;

    RecordingPhone(link::LinkNetwork& network, Scheduler& scheduler, const QString& name)
        : pairing({network, scheduler, link, photos, QUuid::createUuid(), name}) {
        pairing.setOfferTransport(&intake);
    }
};

// One phone's controller on the scripted network.
struct ScriptedPhone {
    // The order matters: the in-memory network is built on the scheduler, the scripted network on
    // that one, and the pairing on all of them.
    ManualScheduler scheduler;
    link::test::MemoryNetwork memory{scheduler};
    ScriptedNetwork network{memory};
    FakePeerLink link;
    Granted photos;
    PhonePeerPairing pairing{{network, scheduler, link, photos, QUuid::createUuid(), QStringLiteral("Anna")}};
};

} // namespace tavrin::pairing
