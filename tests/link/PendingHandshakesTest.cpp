#include "link/connection/PendingHandshakes.h"

#include <gtest/gtest.h>

namespace tavrin::link {
namespace {

// An accepted connection from one address that never gets past its handshake.
class WaitingConnection final : public LinkConnection {
public:
    explicit WaitingConnection(const QString& address)
        : endpoint_(net::HostPort{*net::Host::parse(address), 40000}) {}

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
};

class PendingHandshakesTest : public ::testing::Test {
protected:
    // Admits one connection per letter, each letter an address ("a" is 10.0.0.1, ...), and returns the
    // letters of those still waiting, oldest first.
    std::string admitFrom(const std::string& letters) {
        std::vector<std::pair<char, std::shared_ptr<LinkConnection>>> admitted;
        for (const char letter : letters) {
            const QString address = QStringLiteral("10.0.0.%1").arg(letter - 'a' + 1);
            auto connection = std::make_shared<WaitingConnection>(address);
            admitted.emplace_back(letter, connection);
            pending.admit(connection);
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

TEST_F(PendingHandshakesTest, RoomIsMadeAtTheExpenseOfTheBusiestAddress) {
    const struct {
        const char* arrivals;
        const char* waiting;
    } cases[] = {
        {"ab", "ab"},
        // One address at its bound drops its own oldest, never another address's waiter.
        {"baaaaaa", "baa"},
        {"aabaaaa", "baa"},
        // Full: the address holding the most (the newcomer counted) gives way, the newcomer's on a tie,
        // the oldest waiter where each address holds one.
        {"aabbc", "abbc"},
        {"aabbcc", "abbc"},
        {"abcdaa", "bcda"},
        {"abcde", "bcde"},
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
