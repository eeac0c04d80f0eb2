#include "Loopback.h"
#include "platform/dnssd/DnsError.h"

namespace tavrin::net::test {
namespace {

const QString kType = QStringLiteral("_tavrin-vask._tcp");

dnssd::ServiceName serviceNamed(const char* name) {
    return {QString::fromLatin1(name), kType};
}

// Collects what a browser of kType sees.
struct Watch {
    std::vector<dnssd::BrowseResult> latest;
    std::unique_ptr<dnssd::Browser> browser;

    explicit Watch(dnssd::Backend& backend)
        : browser(backend.browse(
              kType, true, [](dnssd::Browser::State, std::optional<Error>) {},
              [this](const std::vector<dnssd::BrowseResult>& results) { latest = results; })) {}

    const dnssd::BrowseResult* find(const QString& name) const {
        for (const auto& result : latest) {
            if (result.service.name == name) {
                return &result;
            }
        }
        return nullptr;
    }
};

using ServiceTest = LoopbackTest;

TEST_F(ServiceTest, ListenerAdvertisesAndIsDialledByItsServiceName) {
    std::vector<std::unique_ptr<Peer>> accepted;
    auto listener = listen(tlsParameters(), accepted);
    std::vector<Listener::ServiceEvent> events;
    listener->setServiceHandler([&](Listener::ServiceEvent event) {
        threads_.note();
        events.push_back(event);
    });
    listener->setService(Listener::Service{serviceNamed("tavrin-vask-0011"), {}});
    ASSERT_TRUE(runEventLoopUntil([&] { return !events.empty(); }));
    EXPECT_EQ(events, std::vector<Listener::ServiceEvent>{Listener::ServiceEvent::Registered});

    auto client = dial(ServiceEndpoint{serviceNamed("tavrin-vask-0011"), {}}, tlsParameters());
    ASSERT_TRUE(waitFor(*client, Connection::State::Ready));
    sendAll(*client->connection, QByteArrayLiteral("found"));
    ASSERT_TRUE(runEventLoopUntil([&] { return !accepted.empty(); }));
    EXPECT_EQ(receive(*accepted.front()->connection, 5).data, QByteArrayLiteral("found"));
}

TEST_F(ServiceTest, ServiceChangesReachTheNetwork) {
    std::vector<std::unique_ptr<Peer>> accepted;
    auto listener = listen(Parameters::tcp(), accepted);
    Watch watch(registry_);
    const auto port = QString::number(listener->port());
    listener->setService(
        Listener::Service{serviceNamed("phone"), {{QStringLiteral("kind"), QStringLiteral("phone")}}});
    ASSERT_TRUE(runEventLoopUntil([&] { return watch.find(QStringLiteral("phone")) != nullptr; }));

    listener->setService(Listener::Service{serviceNamed("phone"), {{QStringLiteral("port"), port}}});
    ASSERT_TRUE(runEventLoopUntil([&] {
        const auto* seen = watch.find(QStringLiteral("phone"));
        return seen != nullptr && seen->txt.count(QStringLiteral("port")) == 1;
    }));
    EXPECT_EQ(watch.find(QStringLiteral("phone"))->txt, (dnssd::TxtRecord{{QStringLiteral("port"), port}}));

    listener->setService(Listener::Service{serviceNamed("renamed"), {}});
    ASSERT_TRUE(runEventLoopUntil([&] { return watch.find(QStringLiteral("renamed")) != nullptr; }));
    EXPECT_EQ(watch.find(QStringLiteral("phone")), nullptr);

    listener->setService(std::nullopt);
    ASSERT_TRUE(runEventLoopUntil([&] { return watch.latest.empty(); }));
}

TEST_F(ServiceTest, EachListenerWithdrawsOnlyItsOwnRecord) {
    std::vector<std::unique_ptr<Peer>> accepted;
    auto staying = listen(Parameters::tcp(), accepted);
    auto leaving = listen(Parameters::tcp(), accepted);
    Watch watch(registry_);
    staying->setService(Listener::Service{serviceNamed("forget-mac-1"), {}});
    leaving->setService(Listener::Service{serviceNamed("forget-mac-2"), {}});
    ASSERT_TRUE(runEventLoopUntil([&] { return watch.latest.size() == 2; }));

    leaving->cancel();
    ASSERT_TRUE(runEventLoopUntil([&] { return watch.latest.size() == 1; }));
    EXPECT_NE(watch.find(QStringLiteral("forget-mac-1")), nullptr);
}

TEST_F(ServiceTest, ServiceThatCannotBeResolvedLeavesTheConnectionWaiting) {
    Network withoutDiscovery;
    const struct {
        const char* name;
        Network& network;
        dnssd::DnsError expected;
    } cases[] = {{"unknown name", network_, dnssd::DnsError::NoSuchRecord},
                 {"no discovery at all", withoutDiscovery, dnssd::DnsError::ServiceNotRunning}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Peer peer;
        peer.connection = std::make_unique<Connection>(c.network, ServiceEndpoint{serviceNamed("nobody"), {}},
                                                       Parameters::tcp());
        track(peer);
        peer.connection->start();
        ASSERT_TRUE(waitFor(peer, Connection::State::Waiting));
        EXPECT_EQ(peer.error, dnssd::dnsError(c.expected));
    }
}

TEST_F(ServiceTest, ServiceWithoutDiscoveryFailsTheListener) {
    Network withoutDiscovery;
    auto created = Listener::create(withoutDiscovery, Parameters::tcp(), 0);
    auto listener = std::get<std::unique_ptr<Listener>>(std::move(created));
    std::optional<Error> failure;
    listener->setStateHandler([&](Listener::State state, std::optional<Error> error) {
        if (state == Listener::State::Failed) {
            failure = error;
        }
    });
    listener->setService(Listener::Service{serviceNamed("lonely"), {}});
    listener->start();
    ASSERT_TRUE(runEventLoopUntil([&] { return failure.has_value(); }));
    EXPECT_EQ(*failure, dnssd::dnsError(dnssd::DnsError::ServiceNotRunning));
}

} // namespace
} // namespace tavrin::net::test
