/*
 * Drives a pairing controller through scripted browser and listener failures and checks the issue
 * shown to the user, the retries and the log. The tests report browser states by hand and advance
 * a scheduler, so they can look just before and just after a retry is due. The network counts the
 * browsers and listeners made, including listeners that fail to open.
 */
#include "ScriptedNetwork.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

namespace tavrin::pairing {
namespace {

class DiscoveryFailureTest : public ::testing::Test, protected ScriptedPhone {};

TEST_F(DiscoveryFailureTest, AWaitingBrowserAsksForLocalNetworkAccessUntilItIsReadyWhileSearching) {
    pairing.setDiscoveryActive(true, true);
    network.report(link::BrowserState::Waiting);
    EXPECT_EQ(pairing.issue(), QStringLiteral("Check that Local Network access is enabled."));
    network.report(link::BrowserState::Ready);
    EXPECT_TRUE(pairing.issue()) << "ready while no cube is looking for phones keeps the issue";
    // From here a cube is looking for phones, so the next Ready report clears the issue that the
    // earlier one left standing.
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
    // No time passes between the two failures, so their retries would fall due together; the
    // counts below show that one browser results.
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
    // The first listener fails at once and the second after one delay, so the third attempt is the
    // one that opens.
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
    // Discovery goes off while the retry for the failed fourth listener is still pending; that
    // retry must not make a fifth.
    pairing.setDiscoveryActive(false, true);
    scheduler.advance(5);
    EXPECT_EQ(network.listenersMade, 4) << "a retry finds discovery off and does nothing";
}

TEST_F(DiscoveryFailureTest, ARefusedRecordIsLoggedOnceUntilItChangesAndNeverRaw) {
    pairing.setDiscoveryActive(true, true);
    const QString hostile = QStringLiteral("\x1b]0;owned\x07\x1b[2J");
    const QString type = QStringLiteral("_tavrin-cube._tcp");
    dnssd::BrowseResult presence{{hostile, type}, {{QStringLiteral("kind"), QStringLiteral("phone")}}, {}};
    // Addressed to our own presence key, because an offer for another phone would be refused
    // quietly and its bad instance would not be put to the test.
    const dnssd::BrowseResult badOffer{{QStringLiteral("offer"), type},
                                       {{QStringLiteral("kind"), QStringLiteral("phone-offer")},
                                        {QStringLiteral("instance"), hostile},
                                        {QStringLiteral("target"), QString::fromLatin1(pairing.presenceKey()->toBase64())}},
                                       {}};
    test::LogCapture log;
    const auto refusals = [&] { return log.lines().filter(QStringLiteral("Ignoring cube record")).size(); };
    for (int i = 0; i < 3; ++i) {
        network.show({presence, badOffer});
    }
    EXPECT_EQ(refusals(), 2);
    presence.txt[QStringLiteral("name")] = QStringLiteral("Ben");
    network.show({presence, badOffer});
    EXPECT_EQ(refusals(), 3) << "a changed record is told again";
    network.show({});
    // After the empty result both records count as new, so the total goes from 3 to 3 + 2 = 5.
    network.show({presence, badOffer});
    EXPECT_EQ(refusals(), 5) << "so is one that comes back";
    for (const QString& line : log.lines()) {
        EXPECT_FALSE(line.contains(QChar(0x1b)) || line.contains(QChar(0x07))) << line.toStdString();
    }
    // The control characters are logged as visible text, a backslash followed by x1b or x07.
    EXPECT_TRUE(log.contains(QStringLiteral("\\x1b]0;owned\\x07\\x1b[2J")));
}

} // namespace
} // namespace tavrin::pairing
