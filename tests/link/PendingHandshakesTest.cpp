#include "link/connection/PendingHandshakes.h"

#include <cctype>
#include <gtest/gtest.h>

namespace tavrin::link {
namespace {

// An accepted connection from one address that never gets past its handshake: one that sends nothing,
// or one whose handshake moves (bytes keep coming, its hello was answered).
class WaitingConnection final : public LinkConnection {
public:
    explicit WaitingConnection(const QString& address, const ManualScheduler* clock = nullptr, bool moving = false)
        : endpoint_(net::HostPort{*net::Host::parse(address), 40000}), clock_(clock),
          madeAt_(clock ? clock->now() : 0), moving_(moving) {}

    net::HandshakeProgress handshakeProgress() const override {
        net::HandshakeProgress progress;
        progress.age = clock_ ? clock_->now() - madeAt_ : 0;
        if (moving_) {
            progress.sinceLastArrival = 0.0;
            progress.answered = true;
        }
        return progress;
    }

    void setStateHandler(StateHandler) override {}
    void start() override {}
    void send(const QByteArray&, SendCompletion) override {}
    void receive(std::size_t, ReceiveCompletion) override {}
    void cancel() override {}
    std::optional<TlsMetadata> tlsMetadata() const override { return std::nullopt; }
    net::Endpoint endpoint() const override { return endpoint_; }
    std::optional<net::HostPort> remoteAddress() const override { return std::nullopt; }

private:
    net::Endpoint endpoint_;
    const ManualScheduler* clock_;
    double madeAt_;
    bool moving_;
};

class PendingHandshakesTest : public ::testing::Test {
protected:
    // Admits one connection per letter, 0.6 s apart, each letter an address ("a" and "A" are
    // 10.0.0.1, ...): a lower-case one sends nothing, an upper-case one moves. Returns the letters of
    // those still waiting, oldest first.
    std::string admitFrom(const std::string& letters) {
        std::vector<std::pair<char, std::shared_ptr<LinkConnection>>> admitted;
        for (const char letter : letters) {
            // Long enough for one that sent nothing to count as idle, short of the handshake limit.
            scheduler.advance(0.6);
            const bool moving = std::isupper(static_cast<unsigned char>(letter)) != 0;
            const int host = std::tolower(static_cast<unsigned char>(letter)) - 'a' + 1;
            auto connection =
                std::make_shared<WaitingConnection>(QStringLiteral("10.0.0.%1").arg(host), &scheduler, moving);
            admitted.emplace_back(letter, connection);
            const bool kept = pending.admit(connection);
            EXPECT_EQ(kept, pending.contains(connection.get()));
        }
        std::string waiting;
        for (const auto& [letter, connection] : admitted) {
            if (pending.contains(connection.get())) {
                waiting += letter;
            }
        }
        return waiting;
    }

    ManualScheduler scheduler;
    std::size_t discarded = 0;
    PendingHandshakes pending{scheduler,
                              {.total = 4, .perSource = 2, .handshakeLimit = 5.0},
                              [this](std::shared_ptr<LinkConnection>) { ++discarded; }};
};

TEST_F(PendingHandshakesTest, RoomIsMadeAtTheExpenseOfHandshakesThatDoNotMove) {
    const struct {
        const char* arrivals;
        const char* waiting;
    } cases[] = {
        {"ab", "ab"},
        // One address at its bound makes room among its own, never at another address's expense; of
        // the idle ones the newest gives way.
        {"baaaaaa", "baa"},
        {"aabaaaa", "aba"},
        // Full: the newest idle waiter of any address gives way.
        {"aabbc", "aabc"},
        {"aabbcc", "aabc"},
        {"abcdaa", "abca"},
        {"abcde", "abce"},
        // A handshake that moves keeps its place in a flood from many addresses, and from its own.
        {"abcdEabcd", "abEd"},
        {"Aaaaaa", "Aa"},
        {"aaaAaa", "Aa"},
        // Only one that moves can push out one that moves; a newcomer that has sent nothing yet waits.
        {"AAaa", "AA"},
        {"ABCDe", "ABCD"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arrivals);
        pending.clear();
        discarded = 0;
        const std::string arrivals = c.arrivals;
        EXPECT_EQ(admitFrom(arrivals), c.waiting);
        EXPECT_EQ(discarded, arrivals.size() - std::string(c.waiting).size());
        EXPECT_LE(pending.size(), 4u);
    }
}

TEST_F(PendingHandshakesTest, WaitersEndAtTheirDeadlineUnlessReleased) {
    auto released = std::make_shared<WaitingConnection>(QStringLiteral("10.0.0.1"));
    auto late = std::make_shared<WaitingConnection>(QStringLiteral("10.0.0.2"));
    pending.admit(released);
    pending.admit(late);
    EXPECT_TRUE(pending.release(released.get()));
    EXPECT_FALSE(pending.release(released.get()));

    scheduler.advance(4.999);
    EXPECT_TRUE(pending.contains(late.get()));
    scheduler.advance(0.001);
    EXPECT_FALSE(pending.contains(late.get()));
    EXPECT_EQ(discarded, 1u) << "only the one that timed out";
    EXPECT_FALSE(pending.release(late.get()));
}

} // namespace
} // namespace tavrin::link
