/*
 * Checks that a connection admitted to the waiting set is discarded once its 5 seconds are over,
 * unless it was released first. The scheduler is advanced by hand, so the deadline is met exactly.
 */
#include "link/connection/PendingHandshakes.h"

#include <gtest/gtest.h>

namespace tavrin::link {
namespace {

// An accepted connection that never gets past its handshake.
class WaitingConnection final : public LinkConnection {
public:
    // Ignores its handler and reports no state, so nothing but a release or the deadline can end
    // the wait.
    void setStateHandler(StateHandler) override {}
    void start() override {}
    void send(const QByteArray&, SendCompletion) override {}
    void receive(std::size_t, ReceiveCompletion) override {}
    void cancel() override {}
    std::optional<TlsMetadata> tlsMetadata() const override { return std::nullopt; }
    net::Endpoint endpoint() const override { return net::HostPort{*net::Host::parse(QStringLiteral("10.0.0.1")), 1}; }
    std::optional<net::HostPort> remoteAddress() const override { return std::nullopt; }
};

TEST(PendingHandshakes, WaitersEndAtTheirDeadlineUnlessReleased) {
    ManualScheduler scheduler;
    std::size_t discarded = 0;
    PendingHandshakes pending{scheduler, 5.0, [&](std::shared_ptr<LinkConnection>) { ++discarded; }};
    auto released = std::make_shared<WaitingConnection>();
    auto late = std::make_shared<WaitingConnection>();
    pending.admit(released);
    pending.admit(late);
    // Release reports whether the connection was still waiting, so a second call gives false.
    EXPECT_TRUE(pending.release(released.get()));
    EXPECT_FALSE(pending.release(released.get()));

    // Stops just short of 5 seconds, then the last 0.001 reaches the deadline.
    scheduler.advance(4.999);
    EXPECT_TRUE(pending.contains(late.get()));
    scheduler.advance(0.001);
    EXPECT_FALSE(pending.contains(late.get()));
    EXPECT_EQ(discarded, 1u) << "only the one that timed out";
    EXPECT_FALSE(pending.release(late.get()));
}

} // namespace
} // namespace tavrin::link
