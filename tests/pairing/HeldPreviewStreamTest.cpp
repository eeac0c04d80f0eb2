/*
 * Tests the live preview of a held cube in both directions, with recorded streams in place of real
 * ones. Going out, the controller opens a stream once a single phone is nearby and a pose is held
 * toward it, tries the next route when a stream closes, and turns the preview into an offer on
 * release. Coming in, a connection to the presence listener becomes one received stream whose
 * samples are published for a limited time. Both fixtures install the stream factory before they
 * switch discovery on.
 */
#include "ProofFixture.h"
#include "ScriptedNetwork.h"
#include "link/connection/PhonePeerDiscovery.h"

#include <gtest/gtest.h>

#include <deque>

namespace tavrin::pairing {
namespace {

// Preview streams that record where they were opened and what they carried; the records outlive the
// streams, which the controller destroys once closed. The test closes a stream as a failing route would.
struct StreamRecord {
    net::Endpoint route;
    std::vector<HeldPreview> sent;
    bool closed = false;
    std::function<void()> close;
};

struct RecordedStream final : PreviewStream {
    std::shared_ptr<StreamRecord> record;
    explicit RecordedStream(std::shared_ptr<StreamRecord> into) : record(std::move(into)) {
        record->close = [this] { close(); };
    }
    // The record outlives the stream, so the captured this must not stay callable through it.
    ~RecordedStream() override { record->close = nullptr; }
    void send(const HeldPreview& sample) override { record->sent.push_back(sample); }
    void close() override {
        // The flag is set before the callback runs, so a close() from inside it does nothing. The
        // callback is moved to a local because running it may destroy this stream; no member is
        // touched afterwards.
        if (!record->closed) {
            record->closed = true;
            if (auto closing = std::move(onClose)) {
                closing();
            }
        }
    }
};

struct ReceivedStream final : IncomingPreviewStream {
    // Points into RecordedStreams, so a test can still read the flag after the stream is
    // destroyed.
    bool* closed;
    explicit ReceivedStream(bool* flag) : closed(flag) {}
    void start() override {}
    void close() override {
        if (!*closed) {
            *closed = true;
            if (auto closing = std::move(onClose)) {
                closing();
            }
        }
    }
};

struct RecordedStreams final : PreviewStreams {
    std::vector<std::shared_ptr<StreamRecord>> opened;
    std::vector<ReceivedStream*> received; // live while not closed
    // Pushing to the end of a deque leaves its elements in place, which the streams' flag pointers
    // need. A vector of bool has no addressable elements.
    std::deque<bool> receivedClosed;
    std::unique_ptr<IncomingPreviewStream> receive(std::shared_ptr<link::LinkConnection>,
                                                   std::shared_ptr<const crypto::X25519PrivateKey>) override {
        receivedClosed.push_back(false);
        auto stream = std::make_unique<ReceivedStream>(&receivedClosed.back());
        received.push_back(stream.get());
        return stream;
    }
    std::unique_ptr<PreviewStream> open(const net::Endpoint& route, std::shared_ptr<const crypto::X25519PrivateKey>,
                                        const QByteArray& targetKey) override {
        // A key of the wrong length leaves no record, so it shows up in a test as a missing entry
        // in opened.
        if (targetKey.size() != 32) {
            return nullptr;
        }
        opened.push_back(std::make_shared<StreamRecord>(StreamRecord{route, {}, false, {}}));
        return std::make_unique<RecordedStream>(opened.back());
    }
};

const link::TavrinFilePreview::Pose kHeld{0.5, 0.4, 120, 1.15, 3};

class HeldPreviewStreamTest : public ::testing::Test, protected ScriptedPhone {
protected:
    RecordedStreams streams;

    void SetUp() override {
        pairing.setPreviewStreams(&streams);
        pairing.setDiscoveryActive(true, true);
    }

    // A nearby phone seen on two interfaces: its preview routes are those two and the plain service.
    static dnssd::BrowseResult phone(int n) {
        // n must be a single digit, because it completes the 12 digits of the last UUID group. It
        // also selects the key, so the phones differ in id, name and key.
        const QUuid id = QUuid::fromString(QStringLiteral("AAAAAAAA-BBBB-CCCC-DDDD-00000000000%1").arg(n));
        return dnssd::BrowseResult{{id.toString(QUuid::WithoutBraces).toUpper(), QStringLiteral("_tavrin-cube._tcp")},
                                   presenceRecord(id, QStringLiteral("Phone %1").arg(n),
                                                  testing::fixedKey(static_cast<char>(0x40 + n)).publicKeyRaw(), 50000),
                                   {QStringLiteral("eth0"), QStringLiteral("wlan0")}};
    }
};

TEST_F(HeldPreviewStreamTest, StreamsOnlyToTheOneNearbyPhone) {
    network.show({phone(1), phone(2)});
    pairing.updateOutgoingPreview(1.4, kHeld);
    EXPECT_TRUE(streams.opened.empty()) << "two phones: nobody to choose";
    // There is no new preview update here: the controller still has the pose from the last one and
    // sends a sample once a single phone is left.
    network.show({phone(1)});
    ASSERT_EQ(streams.opened.size(), 1u) << "the nearby update starts it";
    const auto& sample = streams.opened[0]->sent.at(0);
    EXPECT_EQ(sample.pull, 1.0);
    // The edge position is sent as a byte: 0.5 * 255 = 127.5, which rounds up to 128.
    EXPECT_EQ(sample.pose.height, 128);
    pairing.updateOutgoingPreview(-0.2, kHeld);
    EXPECT_EQ(streams.opened[0]->sent.back().pull, 0.0);
    EXPECT_EQ(streams.opened.size(), 1u);

    pairing.updateOutgoingPreview(0.5, std::nullopt);
    EXPECT_TRUE(streams.opened[0]->closed) << "held toward the other side";
    EXPECT_FALSE(pairing.outgoingPreviewTarget());
}

TEST_F(HeldPreviewStreamTest, FailedRoutesAreTriedInTurnWithGrowingWaits) {
    network.show({phone(1)});
    pairing.updateOutgoingPreview(0.5, kHeld);
    const auto routes = link::PhonePeerDiscovery::routedEndpoints(phone(1));
    ASSERT_EQ(routes.size(), 3u);
    // Each wait adds 0.15 s up to a cap of one second, which the seventh reaches because 7 * 0.15
    // = 1.05. Eight attempts over three routes also cover the wrap back to the first route.
    const double waits[] = {0.15, 0.3, 0.45, 0.6, 0.75, 0.9, 1.0, 1.0};
    for (std::size_t attempt = 0; attempt < std::size(waits); ++attempt) {
        ASSERT_EQ(streams.opened.size(), attempt + 1);
        EXPECT_EQ(streams.opened.back()->route, routes[attempt % routes.size()]) << attempt;
        streams.opened.back()->close();
        // Stops one millisecond short of the wait, then steps one past it, so a retry that is
        // early or late fails the test.
        scheduler.advance(waits[attempt] - 0.001);
        EXPECT_EQ(streams.opened.size(), attempt + 1) << attempt;
        scheduler.advance(0.002);
    }
    // Back to the other side and toward the phone again: the first route, at once.
    pairing.updateOutgoingPreview(0.5, std::nullopt);
    pairing.updateOutgoingPreview(0.5, kHeld);
    // The loop's last wait has run out, so a ninth stream was open on routes[8 % 3], which is
    // routes[2]. No time has passed since, so finding routes[0] here shows that the wait was reset
    // too.
    EXPECT_EQ(streams.opened.back()->route, routes[0]);
}

TEST_F(HeldPreviewStreamTest, AReleaseToThePhoneThatSeesTheCubeOffersAtOnceAndKeepsTheStreamAMoment) {
    network.show({phone(1)});
    pairing.updateOutgoingPreview(0.5, kHeld);
    ASSERT_EQ(streams.opened.size(), 1u);
    // The id sent with the preview becomes the offer id on release, so the other phone can tell
    // that both are the same cube.
    const QByteArray previewId = streams.opened[0]->sent.back().id;
    ASSERT_TRUE(pairing.beginNearbyPairing(0.5, kHeld, 0.9));
    ASSERT_TRUE(pairing.outgoing()) << "no collection wait";
    EXPECT_EQ(pairing.parking()->offerId(), previewId);
    EXPECT_FALSE(pairing.searchingNearby());
    scheduler.advance(PhonePeerPairing::kPreviewHandoff - 0.001);
    EXPECT_FALSE(streams.opened[0]->closed);
    scheduler.advance(0.002);
    EXPECT_TRUE(streams.opened[0]->closed);
    EXPECT_EQ(streams.opened.size(), 1u) << "no new stream once parked";
}

TEST_F(HeldPreviewStreamTest, AReleaseWithoutAStreamToThatPhoneStopsItAndWaitsForTheCollection) {
    network.show({phone(1), phone(2)});
    pairing.updateOutgoingPreview(0.5, kHeld);
    network.show({phone(1)});
    ASSERT_EQ(streams.opened.size(), 1u);
    network.show({phone(2)}); // the streamed-to phone left, another came
    EXPECT_EQ(streams.opened.size(), 1u);
    // The stream still leads to phone 1 while only phone 2 is listed. The release therefore closes
    // it, waits for kNearbyCollection and then offers to phone 2.
    ASSERT_TRUE(pairing.beginNearbyPairing(0.5, kHeld, 0.9));
    EXPECT_TRUE(streams.opened[0]->closed);
    EXPECT_FALSE(pairing.outgoing());
    scheduler.advance(PhonePeerPairing::kNearbyCollection);
    ASSERT_TRUE(pairing.outgoing());
    EXPECT_EQ(pairing.outgoing()->target.name, QStringLiteral("Phone 2"));
}

class IncomingPreviewTest : public ::testing::Test {
protected:
    ManualScheduler scheduler;
    link::test::MemoryNetwork network{scheduler};
    FakePeerLink link;
    Granted photos;
    RecordedStreams streams;
    PhonePeerPairing pairing{{network, scheduler, link, photos, QUuid::createUuid(), QStringLiteral("Ben")}};
    std::optional<net::Endpoint> presence;
    // Declared after presence, which its results handler writes to, so the browser is destroyed
    // first.
    std::unique_ptr<link::LinkBrowser> browser;

    void SetUp() override {
        pairing.setPreviewStreams(&streams);
        pairing.setDiscoveryActive(true, true);
        // A separate browser on the same network plays the other phone and learns a route to our
        // presence listener.
        browser = network.makeBrowser(QStringLiteral("_tavrin-cube._tcp"), true);
        browser->setResultsHandler([&](const std::vector<dnssd::BrowseResult>& results) {
            if (!results.empty()) {
                presence = link::PhonePeerDiscovery::routedEndpoints(results.front()).front();
            }
        });
        browser->start();
        scheduler.advance(0.001);
    }
    // Dials in as the remote phone would; presence must be set by then.
    void connect() {
        network.makeConnection(*presence, link::TlsSettings{})->start();
        scheduler.advance(0.001);
    }
    // The two pose bytes are height and fraction: 10 / 255 is about 0.04, in line with the exact
    // fraction beside them.
    static HeldPreview sample(char id) { return HeldPreview{QByteArray(32, id), 0.5, {128, 10}, 0.04, 120, 2}; }
};

TEST_F(IncomingPreviewTest, OneStreamAtATimePublishesItsSamplesForSeventyFiveSeconds) {
    ASSERT_TRUE(presence);
    connect();
    ASSERT_EQ(streams.received.size(), 1u);
    connect();
    EXPECT_EQ(streams.received.size(), 1u) << "a second stream is refused";
    streams.received[0]->onSample(sample('a'));
    EXPECT_EQ(pairing.incomingPreview(), sample('a'));

    scheduler.advance(PhonePeerPairing::kIncomingPreviewLifetime - 0.01);
    EXPECT_TRUE(pairing.incomingPreview());
    // Expiry closes the stream as well as dropping the sample, which frees the single place for
    // the next connection.
    scheduler.advance(0.01);
    EXPECT_FALSE(pairing.incomingPreview());
    EXPECT_TRUE(streams.receivedClosed[0]);
    connect();
    EXPECT_EQ(streams.received.size(), 2u) << "room for the next stream";
}

TEST_F(IncomingPreviewTest, APhoneThatParksItsOwnCubeTakesNoPreview) {
    ASSERT_TRUE(pairing.beginNearbyPairing(0.5, std::nullopt, 0.5));
    // The connection is still attempted, but no received stream may come of it.
    connect();
    EXPECT_TRUE(streams.received.empty());
}

} // namespace
} // namespace tavrin::pairing
