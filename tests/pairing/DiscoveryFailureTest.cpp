#include "pairing/PhonePeerPairing.h"
#include "support/MemoryNetwork.h"

#include <gtest/gtest.h>

namespace tavrin::pairing {
namespace {

// A browser whose state the test reports, and a network that hands them out and fails listeners on
// request; everything else is the in-memory network.
struct ScriptedBrowser final : link::LinkBrowser {
    StateHandler state;
    int* live;
    explicit ScriptedBrowser(int* count) : live(count) { ++*live; }
    ~ScriptedBrowser() override { --*live; }
    void setStateHandler(StateHandler handler) override { state = std::move(handler); }
    void setResultsHandler(ResultsHandler) override {}
    void start() override {}
    void cancel() override { state = nullptr; }
};

struct ScriptedNetwork final : link::LinkNetwork {
    link::test::MemoryNetwork& inner;
    std::vector<ScriptedBrowser*> browsers;
    int liveBrowsers = 0;
    int failingListeners = 0;
    int listenersMade = 0;

    explicit ScriptedNetwork(link::test::MemoryNetwork& network) : inner(network) {}
    std::shared_ptr<link::LinkConnection> makeConnection(const net::Endpoint& to, const link::TlsSettings& tls) override {
        return inner.makeConnection(to, tls);
    }
    std::variant<std::unique_ptr<link::LinkListener>, net::Error> makeListener(const link::TlsSettings& tls,
                                                                               std::uint16_t port) override {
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
    void report(link::BrowserState state) {
        if (browsers.back()->state) {
            browsers.back()->state(state, net::Error{net::Error::Domain::Dns, -65563});
        }
    }
};

struct Unpaired final : PeerLinkState {
    bool holdsPairingKey() const override { return false; }
    link::Status status() const override { return link::Status::Unpaired; }
};

struct Granted final : link::PhotoAccess {
    bool hasInteractiveAccess() const override { return true; }
};

class DiscoveryFailureTest : public ::testing::Test {
protected:
    ManualScheduler scheduler;
    link::test::MemoryNetwork memory{scheduler};
    ScriptedNetwork network{memory};
    Unpaired link;
    Granted photos;
    PhonePeerPairing pairing{{network, scheduler, link, photos, QUuid::createUuid(), QStringLiteral("Anna")}};
};

TEST_F(DiscoveryFailureTest, AWaitingBrowserAsksForLocalNetworkAccessUntilItIsReadyWhileSearching) {
    pairing.setDiscoveryActive(true, true);
    network.report(link::BrowserState::Waiting);
    EXPECT_EQ(pairing.issue(), QStringLiteral("Check that Local Network access is enabled."));
    network.report(link::BrowserState::Ready);
    EXPECT_TRUE(pairing.issue()) << "ready while no cube is looking for phones keeps the issue";
    ASSERT_TRUE(pairing.beginNearbyPairing(0.5, std::nullopt, 0.5));
    network.report(link::BrowserState::Waiting);
    network.report(link::BrowserState::Ready);
    EXPECT_FALSE(pairing.issue());
}

TEST_F(DiscoveryFailureTest, AFailedBrowserIsRetriedOnceASecond) {
    pairing.setDiscoveryActive(true, true);
    ASSERT_EQ(network.browsers.size(), 1u);
    network.report(link::BrowserState::Failed);
    EXPECT_EQ(pairing.issue(), QStringLiteral("Couldn\u2019t look for nearby iPhones."));
    EXPECT_FALSE(pairing.discovering());
    pairing.warmNearbyDiscovery(); // restarts at once: the failed browser is gone
    EXPECT_EQ(network.browsers.size(), 2u);
    network.report(link::BrowserState::Failed);
    network.report(link::BrowserState::Failed); // a late report of the dropped browser changes nothing
    scheduler.advance(PhonePeerPairing::kDiscoveryRetryDelay - 0.001);
    EXPECT_EQ(network.browsers.size(), 2u);
    scheduler.advance(0.002);
    EXPECT_EQ(network.browsers.size(), 3u) << "one retry, not one per failure";
    scheduler.advance(10);
    EXPECT_EQ(network.browsers.size(), 3u);
    EXPECT_EQ(network.liveBrowsers, 1);
}

TEST_F(DiscoveryFailureTest, APresenceListenerThatCannotOpenIsRetriedUntilDiscoveryStops) {
    network.failingListeners = 2;
    pairing.setDiscoveryActive(true, true);
    EXPECT_FALSE(pairing.discovering());
    scheduler.advance(PhonePeerPairing::kDiscoveryRetryDelay);
    EXPECT_EQ(network.listenersMade, 2);
    scheduler.advance(PhonePeerPairing::kDiscoveryRetryDelay);
    EXPECT_TRUE(pairing.discovering());
    EXPECT_EQ(network.listenersMade, 3);

    network.failingListeners = 1;
    pairing.setDiscoveryActive(false, true);
    pairing.setDiscoveryActive(true, true);
    pairing.setDiscoveryActive(false, true);
    scheduler.advance(5);
    EXPECT_EQ(network.listenersMade, 4) << "a retry finds discovery off and does nothing";
}

} // namespace
} // namespace tavrin::pairing
