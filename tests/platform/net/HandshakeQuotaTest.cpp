#include "platform/net/HandshakeProgress.h"
#include "platform/net/io/HandshakeLine.h"
#include "platform/net/io/HandshakeQuota.h"

#include <cctype>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tavrin::net::io {
namespace {

TEST(HandshakeProgress, StandingFollowsWhatTheHandshakeDid) {
    // {age, peerSilence, answered, bytes}
    const struct {
        const char* name;
        HandshakeProgress progress;
        HandshakeStanding standing;
    } cases[] = {
        {"just accepted", {0.1, std::nullopt, false, 0}, HandshakeStanding::Fresh},
        {"nothing for a round trip", {0.5, std::nullopt, false, 0}, HandshakeStanding::Idle},
        {"a hello waiting for the handshake to start", {3.0, std::nullopt, false, 300}, HandshakeStanding::Waiting},
        {"a hello coming in", {2.0, 0.1, false, 40}, HandshakeStanding::Arriving},
        {"a hello that stopped halfway", {2.0, 0.9, false, 40}, HandshakeStanding::Idle},
        {"answered, its next flight due", {2.0, 0.1, true, 300}, HandshakeStanding::Answered},
        {"answered, then nothing", {2.0, 0.5, true, 300}, HandshakeStanding::Idle},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(standingOf(c.progress), c.standing);
    }
}

TEST(HandshakeProgress, TheOneToDropIsTheLeastFarOfTheLowestStandingThenTheNewest) {
    const HandshakeProgress idleOld{3.0, 3.0, false, 0};
    const HandshakeProgress idleNew{1.0, 1.0, false, 0};
    const HandshakeProgress fresh{0.1, 0.1, false, 0};
    const HandshakeProgress byteByByte{4.0, 0.2, false, 4};
    const HandshakeProgress wholeHello{0.0, std::nullopt, false, 300};
    const HandshakeProgress answered{0.2, 0.1, true, 300};
    const HandshakeProgress answeredLongAgo{0.9, 0.6, true, 300};
    const struct {
        const char* name;
        std::vector<HandshakeProgress> holders;
        HandshakeProgress newcomer;
        std::size_t dropped;
    } cases[] = {
        {"an idle one before a fresh one", {idleOld}, fresh, 0},
        {"the newest idle one", {idleOld, idleNew}, wholeHello, 1},
        {"a hello sent a byte at a time before a whole one", {byteByByte}, wholeHello, 0},
        {"of two alike, the newcomer", {HandshakeProgress{2.0, std::nullopt, false, 300}}, wholeHello, 1},
        {"the newcomer, when the others were answered", {answered, answered}, wholeHello, 2},
        {"one answered and then silent for a round trip", {answered, answeredLongAgo}, wholeHello, 1},
        // A hello padded past the real one's size does not push out a handshake that only waits for us.
        {"the newcomer, before a hello waiting for its start", {HandshakeProgress{0.01, std::nullopt, false, 300}},
         HandshakeProgress{0.0, std::nullopt, false, 3300}, 1},
        {"a hello still coming in, however long, before a whole one", {HandshakeProgress{0.1, 0.05, false, 3000}},
         wholeHello, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(handshakeToDrop(c.holders, c.newcomer), c.dropped);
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
        auto admission = quota.admit(address, HandshakeProgress{0.0, std::nullopt, false, 300});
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
        auto holder = std::make_shared<Holder>(moving ? HandshakeProgress{age, 0.0, true, 300}
                                                      : HandshakeProgress{age, age, false, 0});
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
    const HandshakeProgress newcomer{0.0, std::nullopt, false, 300};
    auto first = quota->admit(address, newcomer);
    ASSERT_TRUE(first.ticket);
    auto holder = std::make_shared<Holder>(HandshakeProgress{1.0, 0.0, true, 300});
    first.ticket->hold(holder);
    EXPECT_FALSE(quota->admit(address, newcomer).ticket) << "the one place moves";
    first.ticket.reset();
    EXPECT_TRUE(quota->admit(address, newcomer).ticket);
}

asio::ip::address host(int number) {
    return asio::ip::make_address_v4("10.0.0." + std::to_string(number));
}

// A line of waiters named by a letter each, whose address is their letter's ('a' is 10.0.0.1).
struct Line {
    HandshakeLine<char> line{{2, 4, 5.0}};
    std::string left; // who had to leave as someone joined, in order

    void join(const std::string& letters, double at = 0) {
        for (const char letter : letters) {
            if (const auto leaving = line.join(host(std::tolower(letter) - 'a' + 1), letter, at)) {
                left += *leaving;
            }
        }
    }
    // Offers places to whoever the quota has room for: `free` places in all; `held` places per address
    // already. Returns who got one, in order.
    std::string offer(int free, const std::map<int, std::size_t>& held = {}, double at = 0, std::string* expired = nullptr) {
        std::string placed;
        line.offer(
            at,
            [&](const asio::ip::address& source) {
                const auto found = held.find(static_cast<int>(source.to_v4().to_bytes()[3]));
                return found == held.end() ? std::size_t{0} : found->second;
            },
            [&](const asio::ip::address&, char& letter) {
                if (free == 0) {
                    return false;
                }
                --free;
                placed += letter;
                return true;
            },
            [&](char letter) {
                if (expired) {
                    *expired += letter;
                }
            });
        return placed;
    }
};

TEST(HandshakeLine, PlacesGoToAddressesHoldingFewestThenInTheOrderTheyCame) {
    Line waiting;
    waiting.join("aabc");
    // 10.0.0.1 holds three places already, 10.0.0.2 one: the newcomer from 10.0.0.3 goes first.
    EXPECT_EQ(waiting.offer(2, {{1, 3}, {2, 1}}), "cb");
    EXPECT_EQ(waiting.offer(9), "aa") << "the rest in the order they came";
    EXPECT_TRUE(waiting.line.empty());
}

TEST(HandshakeLine, ANewcomerBeyondItsAddressesShareOrAFullLineLeavesUnlessAnotherHoldsMore) {
    const struct {
        const char* joining;
        const char* left;
        const char* placed;
    } cases[] = {
        {"aaa", "a", "aa"},   // two of one address at most
        {"aabbc", "b", "aabc"}, // full: the newest of the two that hold most goes
        {"abcde", "e", "abcd"}, // full, and no address holds more than the newcomer's would
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.joining);
        Line waiting;
        waiting.join(c.joining);
        EXPECT_EQ(waiting.left, c.left);
        EXPECT_EQ(waiting.offer(9), c.placed);
    }
}

TEST(HandshakeLine, AnAddressRefusedAPlaceWaitsOnButOthersAreStillOffered) {
    Line waiting;
    waiting.join("abab");
    HandshakeLine<char>& line = waiting.line;
    std::string placed;
    line.offer(
        0, [](const asio::ip::address&) { return std::size_t{0}; },
        [&](const asio::ip::address& source, char& letter) {
            if (source == host(1)) {
                return false; // every place of 10.0.0.1's moves
            }
            placed += letter;
            return true;
        },
        [](char) {});
    EXPECT_EQ(placed, "bb");
    EXPECT_EQ(line.size(), 2u);
}

TEST(HandshakeLine, AWaiterLeavesWhenItsPatienceIsOver) {
    Line waiting;
    waiting.join("a", 0.0);
    waiting.join("b", 1.0);
    std::string expired;
    EXPECT_EQ(waiting.offer(0, {}, 4.9, &expired), "");
    EXPECT_EQ(expired, "");
    EXPECT_EQ(waiting.offer(0, {}, 5.0, &expired), "");
    EXPECT_EQ(expired, "a");
    EXPECT_EQ(waiting.offer(1, {}, 5.5, &expired), "b");
}

} // namespace
} // namespace tavrin::net::io
