#include "platform/net/HandshakeProgress.h"
#include "platform/net/io/HandshakeQuota.h"

#include <cctype>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace tavrin::net::io {
namespace {

TEST(HandshakeProgress, StandingFollowsWhatTheHandshakeDid) {
    const struct {
        const char* name;
        HandshakeProgress progress;
        HandshakeStanding standing;
    } cases[] = {
        {"just accepted", {0.1, std::nullopt, false}, HandshakeStanding::Fresh},
        {"nothing for a round trip", {0.5, std::nullopt, false}, HandshakeStanding::Idle},
        {"a hello coming in", {2.0, 0.1, false}, HandshakeStanding::Arriving},
        {"a hello that stopped halfway", {2.0, 0.9, false}, HandshakeStanding::Idle},
        {"answered, its next flight coming", {2.0, 0.1, true}, HandshakeStanding::Answered},
        {"answered, then nothing", {2.0, 1.5, true}, HandshakeStanding::Idle},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(standingOf(c.progress), c.standing);
    }
}

TEST(HandshakeProgress, TheOneToDropIsTheLeastFarOfTheLowestStandingThenTheNewest) {
    const HandshakeProgress idleOld{3.0, std::nullopt, false, 0};
    const HandshakeProgress idleNew{1.0, std::nullopt, false, 0};
    const HandshakeProgress fresh{0.1, std::nullopt, false, 0};
    const HandshakeProgress byteByByte{4.0, 0.2, false, 4};
    const HandshakeProgress wholeHello{0.0, 0.0, false, 300};
    const HandshakeProgress answered{0.2, 0.1, true, 300};
    const struct {
        const char* name;
        std::vector<HandshakeProgress> candidates;
        std::size_t dropped;
    } cases[] = {
        {"an idle one before a fresh one", {idleOld, fresh}, 0},
        {"the newest idle one", {idleOld, idleNew, wholeHello}, 1},
        {"a hello sent a byte at a time before a whole one", {byteByByte, wholeHello}, 0},
        {"of two alike, the newer", {wholeHello, HandshakeProgress{2.0, 0.1, false, 300}}, 0},
        {"the newcomer, when the others were answered", {answered, answered, wholeHello}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(handshakeToDrop(c.candidates), c.dropped);
    }
}

// A held connection with a handshake as far as the test says.
class Holder final : public HandshakeHolder {
public:
    explicit Holder(HandshakeProgress progress) : progress_(progress) {}
    HandshakeProgress handshakeProgress() const override { return progress_; }
    void dropHandshake() override { dropped = true; }

    bool dropped = false;

private:
    HandshakeProgress progress_;
};

// Arrivals as letters: the address ("a" and "A" are 10.0.0.1, ...), lower case for a connection that
// sent nothing for long, upper case for one whose handshake moves. Each newcomer has just sent its first
// bytes. Returns the letters of those that hold a place, in the order they came.
std::string admitFrom(HandshakeQuota& quota, const std::string& letters) {
    struct Held {
        char letter;
        std::shared_ptr<Holder> holder;
        std::unique_ptr<HandshakeQuota::Ticket> ticket;
    };
    std::vector<Held> held;
    for (std::size_t i = 0; i < letters.size(); ++i) {
        const char letter = letters[i];
        const auto address =
            asio::ip::make_address_v4("10.0.0." + std::to_string(std::tolower(letter) - 'a' + 1));
        auto admission = quota.admit(address, HandshakeProgress{0.0, 0.0, false});
        if (admission.dropped) {
            EXPECT_TRUE(admission.ticket);
            admission.dropped->dropHandshake();
            std::erase_if(held, [&](const Held& h) { return h.holder.get() == admission.dropped.get(); });
        }
        if (!admission.ticket) {
            continue;
        }
        // From now on it has either moved on or sent nothing for long; the earlier, the older.
        const bool moving = std::isupper(static_cast<unsigned char>(letter)) != 0;
        const auto age = static_cast<double>(letters.size() - i);
        auto holder = std::make_shared<Holder>(moving ? HandshakeProgress{age, 0.0, true}
                                                      : HandshakeProgress{age, std::nullopt, false});
        admission.ticket->hold(holder);
        held.push_back(Held{letter, std::move(holder), std::move(admission.ticket)});
    }
    std::string holding;
    for (const Held& h : held) {
        holding += h.letter;
    }
    return holding;
}

TEST(HandshakeQuota, ANewcomerTakesThePlaceOfAHandshakeThatDoesNotMove) {
    const struct {
        const char* arrivals;
        const char* holding;
    } cases[] = {
        {"ab", "ab"},
        // An address at its bound (2) makes room among its own; a full quota (4) among all.
        {"aaab", "aab"},
        {"abcde", "abce"},
        // Those that move give way only to each other; then the newcomer is closed.
        {"AAa", "AA"},
        {"ABCDe", "ABCD"},
        {"abCDe", "aCDe"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arrivals);
        auto quota = std::make_shared<HandshakeQuota>(2, 4);
        EXPECT_EQ(admitFrom(*quota, c.arrivals), c.holding);
    }
}

TEST(HandshakeQuota, ADroppedTicketGivesItsPlaceBack) {
    auto quota = std::make_shared<HandshakeQuota>(1, 4);
    const auto address = asio::ip::make_address_v4("10.0.0.1");
    const HandshakeProgress newcomer{0.0, 0.0, false};
    auto first = quota->admit(address, newcomer);
    ASSERT_TRUE(first.ticket);
    auto holder = std::make_shared<Holder>(HandshakeProgress{1.0, 0.0, true});
    first.ticket->hold(holder);
    EXPECT_FALSE(quota->admit(address, newcomer).ticket) << "the one place moves";
    first.ticket.reset();
    EXPECT_TRUE(quota->admit(address, newcomer).ticket);
}

} // namespace
} // namespace tavrin::net::io
