// The receiving phone's routes to an offer that cannot be reached, by the offer's reverse-pull mode, and
// the limits of its reverse listener.

#include "pairing/IncomingPull.h"

#include "ProofFixture.h"
#include "support/MemoryNetwork.h"

#include <gtest/gtest.h>

namespace tavrin::pairing {
namespace {

// Runs one pull against an in-memory network under a hand-driven clock. Members are built from top
// to bottom and the pull is handed the network and the scheduler, so it has to stay below them.
class IncomingPullTest : public ::testing::Test {
protected:
    ManualScheduler scheduler;
    link::test::MemoryNetwork network{scheduler};
    testing::ProofPair keys;
    // Stamped by the pull's callback with the scheduler's time. Empty means the pull still runs,
    // and the first test's loop relies on that to know when to stop.
    std::optional<double> endedAt;
    IncomingPull pull{network, scheduler, {[this] { endedAt = scheduler.now(); }, nullptr}};

    // An offer on two addresses where nothing listens.
    Offer unreachable(ReversePull mode) const {
        // Two addresses give two direct routes, which is why the timing cases below expect two
        // dials each. The offer expires 30 seconds from now, well after the longest case is over.
        Offer offer{{net::HostPort{*net::Host::parse(QStringLiteral("10.0.0.7")), 9},
                     net::HostPort{*net::Host::parse(QStringLiteral("10.0.0.8")), 9}},
                    {},
                    scheduler.clock().unixTime() + 30};
        offer.record.key = keys.offer.publicKeyRaw();
        offer.record.supportsLivePull = true;
        offer.record.confirmsPairing = true;
        offer.record.reversePull = mode;
        return offer;
    }
    void begin(ReversePull mode) {
        pull.begin(unreachable(mode), keys.receiving(),
                   {QUuid::createUuid(), QStringLiteral("Ben"), keys.target.publicKeyRaw()});
    }
};

TEST_F(IncomingPullTest, TheOffersModeDecidesTheOrderOfRoutesAndTheFallback) {
    struct Case {
        ReversePull mode;
        // This and the other times of a case are seconds counted from `begin`, not scheduler
        // times, because the cases run one after another on the same clock.
        std::vector<double> dials;                          // when each direct route is dialled
        std::optional<std::pair<double, double>> listening; // when the reverse listener is up
        double ends;
    };
    // The direct routes take 4.3 s together: the second is dialled 1.3 s after the first and the
    // pull gives up 3 s later. Reverse listening takes 5 s. Fallback adds it at the end (4.3 + 5 =
    // 9.3), Preferred puts it first, so the dials move to 5 and 6.3 and the end is 9.3 again.
    const Case cases[] = {
        {ReversePull::Unavailable, {0, 1.3}, std::nullopt, 4.3},
        {ReversePull::Fallback, {0, 1.3}, std::pair{4.3, 9.3}, 9.3},
        {ReversePull::Preferred, {5, 6.3}, std::pair{0.0, 5.0}, 9.3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.mode));
        endedAt.reset();
        const double start = scheduler.now();
        // The network's list of dials carries over from case to case, so new ones are counted from
        // this offset.
        const std::size_t dialledBefore = network.dialled().size();
        begin(c.mode);
        std::vector<double> dials;
        std::optional<double> listenStart;
        std::optional<double> listenEnd;
        int listenings = 0;
        bool wasListening = false;
        // 121 steps of 0.1 s reach past the longest case of 9.3 s. A pull that never ends leaves
        // the loop too and then fails at the check of `endedAt`.
        for (int step = 0; step <= 120 && !endedAt; ++step) {
            // Dials are noticed when sampled, up to one step of 0.1 s after they happened. That is
            // the reason for the tolerance of 0.11 on the times below.
            while (network.dialled().size() > dialledBefore + dials.size()) {
                dials.push_back(scheduler.now() - start);
            }
            if (pull.listeningInReverse() != wasListening) {
                wasListening = pull.listeningInReverse();
                if (wasListening) {
                    ++listenings;
                    listenStart = scheduler.now() - start;
                } else {
                    listenEnd = scheduler.now() - start;
                }
            }
            scheduler.advance(0.1);
        }
        // The loop stops as soon as the pull has ended, before it samples the listener again. In
        // the Fallback case the listener closes at that very moment, so its end has to be picked
        // up here.
        if (wasListening && !pull.listeningInReverse()) {
            listenEnd = scheduler.now() - start;
        }
        ASSERT_EQ(dials.size(), c.dials.size());
        for (std::size_t i = 0; i < dials.size(); ++i) {
            EXPECT_NEAR(dials[i], c.dials[i], 0.11) << i;
        }
        EXPECT_LE(listenings, 1) << "the reverse route is tried once";
        if (c.listening) {
            ASSERT_TRUE(listenStart && listenEnd);
            EXPECT_NEAR(*listenStart, c.listening->first, 0.11);
            EXPECT_NEAR(*listenEnd, c.listening->second, 0.11);
        } else {
            EXPECT_FALSE(listenStart);
        }
        ASSERT_TRUE(endedAt);
        EXPECT_NEAR(*endedAt - start, c.ends, 0.11);
        // The same pull object serves the next case and must be idle before `begin` is called
        // again.
        pull.clear();
    }
}

TEST_F(IncomingPullTest, TheReverseListenerHoldsFourSilentSourcesForThreeSeconds) {
    // Preferred opens the listener at once; with Fallback the direct routes would have to fail
    // first.
    begin(ReversePull::Preferred);
    scheduler.advance(0.01);
    const auto ports = network.listeningPorts();
    ASSERT_EQ(ports.size(), 1u);
    const net::Endpoint listener{net::HostPort{*net::Host::parse(QStringLiteral("127.0.0.1")), ports[0]}};
    std::vector<std::shared_ptr<link::LinkConnection>> sources;
    std::vector<bool> closed(5, false);
    for (int i = 0; i < 5; ++i) {
        sources.push_back(network.makeConnection(listener, link::TlsSettings{}));
        sources.back()->start();
        // The sources never send and expect nothing, so this read completes with an error when the
        // listener's side closes the connection. `i` is captured by value because the loop
        // variable is gone by then.
        sources.back()->receive(1, [&closed, i](const QByteArray&, std::optional<net::Error> error) {
            closed[i] = error.has_value();
        });
        scheduler.advance(0.01);
    }
    EXPECT_EQ(closed, (std::vector{false, false, false, false, true})) << "the fifth is closed at once";
    // The five steps above took 0.05 s, so the first source is now 2.95 s old and still within its
    // limit. After another 0.1 s the fourth, started at 0.03, is 3.02 s old and has run out as
    // well.
    scheduler.advance(2.9); // three seconds for the dialled-back tag
    EXPECT_FALSE(closed[0]);
    scheduler.advance(0.1);
    EXPECT_EQ(closed, std::vector<bool>(5, true));
    EXPECT_TRUE(pull.listeningInReverse()) << "the listener keeps waiting";
}

TEST_F(IncomingPullTest, PullBytesAreRoundedHalvesUpAndNothingOutsideTheRange) {
    // A pull is scaled by 250: 0.002 gives 0.5 and rounds up to 1, and 0.55 gives 137.5 and
    // becomes 138. Values above 1 stay at 250, negative ones and NaN become 0.
    const std::pair<double, int> cases[] = {{0.5, 125}, {1.0, 250},        {1.4, 250},   {0.002, 1},
                                            {-0.1, 0},  {std::nan(""), 0}, {0.548, 137}, {0.55, 138}};
    for (const auto& [value, byte] : cases) {
        EXPECT_EQ(pullByte(value), byte) << value;
    }
}

} // namespace
} // namespace tavrin::pairing
