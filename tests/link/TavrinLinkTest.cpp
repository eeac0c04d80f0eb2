/*
 * Runs link objects end to end over an in-memory network, where time passes when a test advances
 * the scheduler, so timeouts and reconnects are checked to fractions of a second. A device holds
 * what must outlast a link, its keychain and defaults, so a test plays a restart by destroying a
 * link and making another on the same device. The fixtures build on each other: a paired phone and
 * desk, then a desk played by hand with raw bytes, then two phones pairing, then phones that await
 * confirmation. A link does nothing until it is activated, and results that cross the network show
 * up after the scheduler has run.
 */
#include "link/protocol/Constants.h"
#include "link/protocol/FileMessage.h"
#include "support/LinkHarness.h"
#include "support/RawPeer.h"

#include <gtest/gtest.h>

namespace tavrin::link::test {
namespace {

// A phone-role link (the application, which listens) and a mac-role link (the desktop peer, which
// dials) on one in-memory network and one virtual clock.
class LinkPair : public ::testing::Test {
protected:
    // The pairings go into the devices' keychains before a test makes any link, because a link
    // loads its pairing when it is activated. A fixture that wants unpaired devices has to delete
    // them again in its own constructor, which runs after this one.
    LinkPair() {
        // Only the phone is a release build, so the pair meets at version 11.
        desk.bundle().setIdentifier(QStringLiteral("local.tavrin.desktop"));
        phone.storePairing(Role::Phone, kTestCode);
        desk.storePairing(Role::Mac, kTestCode);
    }

    // Runs what falls due along the way. To let queued work finish without moving the clock, tests
    // call scheduler.runDue() instead.
    void advance(double seconds) { scheduler.advance(seconds); }

    // Tests unpack this with a structured binding, whose names refer to the members themselves, so
    // a test can reset or replace one link and leave the other running.
    struct Links {
        std::unique_ptr<TavrinLink> phone;
        std::unique_ptr<TavrinLink> desk;
    };
    // Both links active and given the time to connect.
    Links activeLinks() {
        Links links{phone.makeLink(Role::Phone), desk.makeLink(Role::Mac)};
        links.phone->setActive(true);
        links.desk->setActive(true);
        // Three seconds leave room for the listener to appear, the dial, the handshake and the
        // first snapshots. Tests assert Connected themselves, since this helper checks nothing.
        advance(3.0);
        return links;
    }

    // The result is dereferenced unchecked, so kTestCode must be a code that fromSaved accepts.
    // Declaration order matters from here on: the network is built from the scheduler and both
    // devices from the two of them, and destruction runs the other way.
    const PairingKey key = *PairingKey::fromSaved(kTestCode);
    ManualScheduler scheduler;
    MemoryNetwork network{scheduler};
    Device phone{scheduler, network, QStringLiteral("Ana’s phone")};
    Device desk{scheduler, network, QStringLiteral("Studio Mac")};
};

TEST_F(LinkPair, ConnectsNegotiatesAndExchangesDisplayNames) {
    auto phoneLink = phone.makeLink(Role::Phone);
    auto deskLink = desk.makeLink(Role::Mac);
    phoneLink->setActive(true);
    deskLink->setActive(true);
    // No time has passed since activation, so the pairing must be loaded inside setActive itself;
    // a link without one would say Unpaired here.
    EXPECT_EQ(phoneLink->status(), Status::Disconnected) << "a stored pairing was loaded";

    advance(3.0);
    EXPECT_EQ(phoneLink->status(), Status::Connected);
    EXPECT_EQ(deskLink->status(), Status::Connected);
    EXPECT_TRUE(phoneLink->capabilities().webPushSetup);
    EXPECT_FALSE(phoneLink->capabilities().nativePush) << "version 11, not 12";
    EXPECT_EQ(phoneLink->peerDisplayName(), QStringLiteral("Studio Mac"));
    EXPECT_EQ(deskLink->peerDisplayName(), QStringLiteral("Ana’s phone"));
    // The name is stored under the pairing's service name, so it belongs to this pairing and a
    // later link on the same device can read it back.
    EXPECT_EQ(phone.defaults().string(QStringLiteral("pairedPeerDisplayName.") + key.serviceName()),
              QStringLiteral("Studio Mac"));

    // The name is shown again at the next activation, before any connection, and never beside the
    // unpaired status the link had before it loaded its pairing.
    phoneLink.reset();
    // A new link on the same device plays the restart: it shares nothing with the first but the
    // device's stored state.
    auto again = phone.makeLink(Role::Phone);
    std::vector<std::pair<Status, std::optional<QString>>> seen;
    // Both values are read at each signal, so an in-between state that lasts only for the length
    // of one signal is caught too. The handlers must be connected before setActive, which is where
    // the signals are expected.
    const auto record = [&] { seen.emplace_back(again->status(), again->peerDisplayName()); };
    QObject::connect(again.get(), &TavrinLink::statusChanged, record);
    QObject::connect(again.get(), &TavrinLink::peerDisplayNameChanged, record);
    again->setActive(true);
    EXPECT_EQ(again->peerDisplayName(), QStringLiteral("Studio Mac"));
    // Without this the loop below would pass on an empty list and prove nothing.
    ASSERT_FALSE(seen.empty());
    for (const auto& [status, name] : seen) {
        EXPECT_FALSE(status == Status::Unpaired && name) << "unpaired, yet showing " << name->toStdString();
    }
}

// Covers two separate barriers. The desk with another code looks for another service name and
// never finds the phone; the raw peer is given the right name and must then fail in TLS, because
// its settings come from the other code.
TEST_F(LinkPair, DifferentCodesNeverConnect) {
    const QString otherCode = QStringLiteral("ffeeddccbbaa99887766554433221100");
    desk.storePairing(Role::Mac, otherCode);
    auto phoneLink = phone.makeLink(Role::Phone);
    phoneLink->setActive(true);
    advance(1.0);

    // A host that knows the service name but not the code fails the handshake.
    RawPeer intruder(network,
                     net::ServiceEndpoint{{key.serviceName(), QStringLiteral("_tavrin-vask._tcp")}, {}},
                     PairingKey::fromSaved(otherCode)->tlsSettings({}, desk.bundle()));
    auto deskLink = desk.makeLink(Role::Mac);
    deskLink->setActive(true);
    // Long enough for many rounds of the one-second retry, so a late connection would show up as
    // well.
    advance(20.0);
    EXPECT_EQ(intruder.lastState(), ConnectionState::Failed);
    EXPECT_EQ(phoneLink->status(), Status::Disconnected);
    EXPECT_EQ(deskLink->status(), Status::Disconnected);
}

// Only the dialling side can notice the difference, since it sees the service names on the
// network. The report has to wait, because the right service may simply not have been found yet:
// nothing after 1 s, reported by 3 s.
TEST_F(LinkPair, APeerWithAnotherCodeIsReportedOnceItLastsAndClearedWhenTheRightOneComes) {
    const QString otherCode = QStringLiteral("ffeeddccbbaa99887766554433221100");
    desk.storePairing(Role::Mac, otherCode);
    auto phoneLink = phone.makeLink(Role::Phone);
    auto deskLink = desk.makeLink(Role::Mac);
    int changes = 0;
    QObject::connect(deskLink.get(), &TavrinLink::problemChanged, [&] { ++changes; });
    phoneLink->setActive(true);
    deskLink->setActive(true);

    advance(1.0);
    EXPECT_EQ(deskLink->problem(), std::nullopt) << "results may still be coming";
    advance(2.0);
    EXPECT_EQ(deskLink->problem(), LinkProblem::PeerCodeDiffers);
    EXPECT_EQ(phoneLink->problem(), std::nullopt) << "the listening side sees no one";
    advance(10.0);
    // Ten more seconds of seeing the same wrong service must not raise the signal again.
    EXPECT_EQ(changes, 1) << "reported once";

    // The first phone keeps listening under its own code, so the problem must clear because the
    // right service is now present, not because the wrong one has gone.
    Device rightPhone{scheduler, network, QStringLiteral("Bo’s phone")};
    rightPhone.storePairing(Role::Phone, otherCode);
    auto rightLink = rightPhone.makeLink(Role::Phone);
    rightLink->setActive(true);
    advance(3.0);
    EXPECT_EQ(deskLink->status(), Status::Connected);
    EXPECT_EQ(deskLink->problem(), std::nullopt);
    // One change for the report and one for its removal.
    EXPECT_EQ(changes, 2);
}

// A name counts as another pairing's only if it is the common prefix followed by 24 lower-case hex
// digits. The last four cases each break one part of that: an extra word, another prefix,
// upper-case digits, and 23 digits. Seeing our own name at all rules out a difference, whatever
// else is listed.
TEST(LinkProblem, OnlyAnotherPairingsServiceCountsAsADifferentCode) {
    const QString ours = QStringLiteral("tavrin-vask-0123456789abcdef01234567");
    const QString other = QStringLiteral("tavrin-vask-fedcba9876543210fedcba98");
    const struct {
        std::vector<QString> names;
        bool differs;
    } cases[] = {
        {{}, false},
        {{other}, true},
        {{other, ours}, false},
        {{ours}, false},
        {{QStringLiteral("tavrin-vask-pair-0123456789abcdef01234567")}, false},
        {{QStringLiteral("tavrin-share-fedcba9876543210fedcba98")}, false},
        {{QStringLiteral("tavrin-vask-FEDCBA9876543210FEDCBA98")}, false},
        {{QStringLiteral("tavrin-vask-fedcba9876543210fedcba9")}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(onlyOtherPairingsSeen(c.names, ours), c.differs) << c.names.size();
    }
}

// A desktop peer played by the test, byte by byte.
class RawDesk : public LinkPair {
protected:
    // The phone needs the first second to start listening before the peer dials. The peer's
    // handshake then completes without the clock moving, so tests start exactly one second after
    // activation, on a tick, and the silence tests count from there. An ASSERT that fails here
    // returns from SetUp only, which matters to a test that calls it directly.
    void SetUp() override {
        link = phone.makeLink(Role::Phone);
        link->setActive(true);
        advance(1.0);
        peer = std::make_unique<RawPeer>(
            network, net::ServiceEndpoint{{key.serviceName(), QStringLiteral("_tavrin-vask._tcp")}, {}},
            key.tlsSettings({}, desk.bundle()));
        scheduler.runDue();
        ASSERT_TRUE(peer->isReady());
    }

    // The explicit length 1 is needed because the type byte is zero and would otherwise end the
    // string. The result is two bytes: type 0, then the pull.
    void sendSnapshot(std::uint8_t pull = 2) { peer->send(QByteArray("\x00", 1) + char(pull)); }

    // Snapshot frames in what the link sent, skipping other frames.
    int countSnapshots(const QByteArray& bytes) {
        // The input must begin at a frame boundary and hold whole frames, and each frame other
        // than a snapshot must carry a three-byte length, or the walk loses its place.
        int snapshots = 0;
        for (qsizetype i = 0; i < bytes.size();) {
            const auto type = static_cast<std::uint8_t>(bytes[i]);
            if (type == 0) {
                ++snapshots;
                i += 2;
            } else {
                // One type byte, three length bytes, then the payload: the phone's 13-byte UTF-8
                // name travels in a frame of 17 bytes.
                i += 4 + readBigEndian(bytes.mid(i + 1, 3));
            }
        }
        return snapshots;
    }

    std::unique_ptr<TavrinLink> link;
    std::unique_ptr<RawPeer> peer;
};

TEST_F(RawDesk, FirstSnapshotConnectsAndKeepAliveFollowsEveryTwoSeconds) {
    EXPECT_EQ(peer->tlsMetadata()->applicationProtocol, QStringLiteral("tavrin-vask-file-v11"));
    scheduler.runDue();
    EXPECT_EQ(countSnapshots(peer->takeReceived()), 1) << "the phone opens with a snapshot";
    sendSnapshot();
    scheduler.runDue();
    EXPECT_EQ(link->status(), Status::Connected);
    // Taking the received bytes also empties the buffer, so the count after the loop covers
    // keep-alives alone.
    const QByteArray greeting = peer->takeReceived();
    EXPECT_EQ(countSnapshots(greeting), 1) << "the answer to the first snapshot";
    EXPECT_TRUE(greeting.contains("Ana\xE2\x80\x99s phone")) << "and the display name";

    // The peer speaks twice as often as the link should. Six snapshots in and three out show that
    // keep-alives follow the clock and are not replies.
    for (int second = 0; second < 6; ++second) {
        sendSnapshot();
        advance(1.0);
    }
    EXPECT_EQ(countSnapshots(peer->takeReceived()), 3) << "one keep-alive per two seconds";
    EXPECT_EQ(link->status(), Status::Connected);
}

// The limit is inclusive and checked at the one-second ticks. The snapshot arrives at 1.0 s, the
// tick at 7.0 s finds six seconds of silence and keeps the link, and the tick at 8.0 s finds seven
// and ends it.
TEST_F(RawDesk, SilenceOfExactlySevenSecondsEndsTheConnection) {
    sendSnapshot();
    scheduler.runDue(); // received on the tick's instant
    ASSERT_EQ(link->status(), Status::Connected);
    advance(6.0);
    EXPECT_EQ(link->status(), Status::Connected);
    advance(1.0);
    EXPECT_EQ(link->status(), Status::Disconnected);
    scheduler.runDue();
    EXPECT_TRUE(peer->endedStream());
}

TEST_F(RawDesk, SilenceOfSixPointNineSecondsAtATickKeepsTheConnection) {
    advance(0.1);
    sendSnapshot();
    scheduler.runDue(); // received 0.1 s after a tick
    ASSERT_EQ(link->status(), Status::Connected);
    advance(6.9); // the tick 6.9 s after the last byte
    EXPECT_EQ(link->status(), Status::Connected);
    advance(1.0);
    EXPECT_EQ(link->status(), Status::Disconnected);
}

// The over-long cases send a header with no payload: 03 00 01 is 196609 and 00 01 01 is 257. The
// link must therefore refuse the length as soon as it has read it, instead of waiting for the
// bytes.
TEST_F(RawDesk, FrameTableViolationsDisconnect) {
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"type 13", QByteArray("\x0D", 1)},
        {"preview of length 0", QByteArray("\x05\x00\x00\x00", 4)},
        {"preview of length 196609", QByteArray("\x05\x03\x00\x01", 4)},
        {"file saved with nothing sent", QByteArray("\x03", 1)},
        {"share destination outside a share session", QByteArray("\x08\x00\x00\x01x", 5)},
        {"blank display name", QByteArray("\x0B\x00\x00\x02  ", 6)},
        {"web push with two message keys",
         *framed(FileMessage::WebPushSetup, R"({"result":{"id":"6B2E4B39-2F1C-4A4E-9A36-0C2F51D1A0AA",)"
                                            R"("accepted":true},"native":{}})")},
        {"trial of length 0", QByteArray("\x0A\x00\x00\x00", 4)},
        {"trial of length 257", QByteArray("\x0A\x00\x01\x01", 4)},
        {"trial without a message", *framed(FileMessage::Trial, "{}")},
        {"web push registration sent to the phone",
         *framed(FileMessage::WebPushSetup, R"({"registration":{"id":"6B2E4B39-2F1C-4A4E-9A36-0C2F51D1A0AA",)"
                                            R"("data":"AA=="}})")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a fresh connection, since the one before ended in a disconnect. TearDown
        // is the empty default; SetUp does the work by replacing both the link and the peer.
        TearDown();
        SetUp();
        sendSnapshot();
        scheduler.runDue();
        // Proves that the disconnect below comes from the bad frame and not from a connection that
        // never came up.
        ASSERT_EQ(link->status(), Status::Connected);
        peer->send(c.bytes);
        scheduler.runDue();
        EXPECT_EQ(link->status(), Status::Disconnected);
    }
}

// The spaces around the name must survive: the 8 bytes go out with length 00 00 08 and come back
// untrimmed. A name of nothing but spaces is a violation, as the frame table test shows.
TEST_F(RawDesk, DisplayNameIsKeptAsSentAndStored) {
    sendSnapshot();
    const QByteArray name = "  Desk  ";
    peer->send(QByteArray("\x0B", 1) + bigEndian24(static_cast<std::uint32_t>(name.size())) + name);
    scheduler.runDue();
    EXPECT_EQ(link->peerDisplayName(), QStringLiteral("  Desk  "));
    EXPECT_EQ(link->status(), Status::Connected);
}

// The unknown key "x" is ignored, whereas a second message key such as "native" ends the
// connection. The id is sent in upper case and compared as a QUuid, so letter case plays no part.
TEST_F(RawDesk, WebPushResultReachesTheSubjectOnceAndReadingGoesOn) {
    int results = 0;
    QObject::connect(link.get(), &TavrinLink::webPushSetupResult, [&](const QUuid& id, bool accepted) {
        ++results;
        EXPECT_EQ(id, QUuid(QStringLiteral("{6b2e4b39-2f1c-4a4e-9a36-0c2f51d1a0aa}")));
        EXPECT_TRUE(accepted);
    });
    sendSnapshot();
    const QByteArray json =
        R"({"result":{"id":"6B2E4B39-2F1C-4A4E-9A36-0C2F51D1A0AA","accepted":true},"x":1})";
    peer->send(QByteArray("\x0C", 1) + bigEndian24(static_cast<std::uint32_t>(json.size())) + json);
    // Sent right behind the JSON, this snapshot is read correctly only if the link consumed
    // exactly the announced length. Its byte 5 comes back as 3.0 / 254, so the byte 2 that
    // sendSnapshot uses by default stands for zero.
    sendSnapshot(5);
    scheduler.runDue();
    EXPECT_EQ(results, 1);
    EXPECT_EQ(link->status(), Status::Connected);
    EXPECT_EQ(link->receivedPull(), 3.0 / 254) << "the next frame was read";
}

TEST_F(LinkPair, ReconnectsOneSecondAfterADisconnect) {
    auto [phoneLink, deskLink] = activeLinks();
    ASSERT_EQ(deskLink->status(), Status::Connected);

    // Counted after the first connection is up, so the differences below are redials alone.
    const auto dialsBefore = network.connectionsMade();
    phoneLink->disconnect();
    scheduler.runDue();
    EXPECT_EQ(deskLink->status(), Status::Disconnected) << "the desk saw the stream end";
    advance(0.99);
    EXPECT_EQ(network.connectionsMade(), dialsBefore) << "no dial before the second has passed";
    advance(2.0);
    // Exactly one more dial: the retry succeeds at the first attempt and nothing dials twice.
    EXPECT_EQ(network.connectionsMade(), dialsBefore + 1);
    EXPECT_EQ(phoneLink->status(), Status::Connected);
    EXPECT_EQ(deskLink->status(), Status::Connected);
}

// The record change must cut the retry wait short. The desk connects within 0.3 s of the new
// record, well under the full second it waits after an ordinary disconnect.
TEST_F(LinkPair, ADialThatFindsAStaleRecordIsRetriedAsSoonAsTheRecordChanges) {
    auto [phoneLink, deskLink] = activeLinks();
    ASSERT_EQ(deskLink->status(), Status::Connected);

    // The phone restarts while the desk still sees its old record.
    network.holdRecords(true);
    const auto dialsBefore = network.connectionsMade();
    phoneLink.reset();
    // More than the one-second retry wait, so the desk dials while the old record still points at
    // a listener that is gone.
    advance(1.5);
    EXPECT_EQ(deskLink->status(), Status::Disconnected);
    EXPECT_GT(network.connectionsMade(), dialsBefore) << "the desk dialled the stale record";
    phoneLink = phone.makeLink(Role::Phone);
    phoneLink->setActive(true);
    // Released only after the new link is listening, so the change the desk sees leads to
    // something it can reach.
    network.holdRecords(false);
    advance(0.3);
    EXPECT_EQ(deskLink->status(), Status::Connected);
    EXPECT_EQ(phoneLink->status(), Status::Connected);
}

TEST_F(LinkPair, IdleConnectionsDoNotKeepTheRealPeerOut) {
    auto phoneLink = phone.makeLink(Role::Phone);
    phoneLink->setActive(true);
    advance(1.0);
    // Keeps the connections alive for the whole test, so that their count can fall only because
    // the link dropped them.
    std::vector<std::shared_ptr<LinkConnection>> idle;
    for (int i = 0; i < 10; ++i) {
        idle.push_back(network.makeSilentConnection(
            net::ServiceEndpoint{{key.serviceName(), QStringLiteral("_tavrin-vask._tcp")}, {}}));
        idle.back()->start();
    }
    scheduler.runDue();
    // The network's listener bounds and orders them; the link keeps each only until its time is up.
    EXPECT_EQ(phoneLink->pendingIncomingCount(), 10u);

    auto deskLink = desk.makeLink(Role::Mac);
    deskLink->setActive(true);
    advance(2.0);
    EXPECT_EQ(phoneLink->status(), Status::Connected);
    EXPECT_EQ(deskLink->status(), Status::Connected);
    // Eight seconds after the idle connections arrived, all have timed out, while the
    // authenticated desk stays connected.
    advance(6.0);
    EXPECT_EQ(phoneLink->pendingIncomingCount(), 0u) << "unauthenticated connections time out";
    EXPECT_EQ(phoneLink->status(), Status::Connected);
}

TEST_F(LinkPair, AFloodFromAnotherAddressCannotPushOutTheRealPeersHandshake) {
    auto phoneLink = phone.makeLink(Role::Phone);
    phoneLink->setActive(true);
    advance(1.0);
    const net::Endpoint service =
        net::ServiceEndpoint{{key.serviceName(), QStringLiteral("_tavrin-vask._tcp")}, {}};
    // Dials before the flood, but nothing runs until runDue, so its handshake has to finish with
    // all 40 silent connections queued behind it.
    RawPeer realDesk(network, service, key.tlsSettings({}, desk.bundle()));
    std::vector<std::shared_ptr<LinkConnection>> flood;
    for (int i = 0; i < 40; ++i) {
        flood.push_back(
            network.makeSilentConnection(service, *net::Host::parse(QStringLiteral("10.0.0.66"))));
        flood.back()->start();
    }
    scheduler.runDue();
    EXPECT_TRUE(realDesk.isReady()) << "its handshake completed in the middle of the flood";
}

TEST_F(LinkPair, WithoutPairingTheTickDoesNothing) {
    Device fresh(scheduler, network, QStringLiteral("New phone"));
    auto link = fresh.makeLink(Role::Phone);
    link->setActive(true);
    advance(10.0);
    EXPECT_EQ(link->status(), Status::Unpaired);
    // Looks at the whole network, so no other link may be active in this test; the fixture's two
    // devices have pairings but no links yet.
    EXPECT_TRUE(network.listeningPorts().empty());
}

} // namespace
} // namespace tavrin::link::test

namespace tavrin::link::test {
namespace {

TEST_F(LinkPair, ShareToolReachesTheDesksShareReceiver) {
    // The application leaves a copy of its pairing for the share tool.
    LinkKeychain(phone.keychain(), phone.bundle(), QStringLiteral("phone"), true)
        .copyPairingToShareKeychain(key);
    auto deskLink = desk.makeLink(Role::Mac);
    deskLink->setActive(true);
    // Fatal, because the receiver is dereferenced further down.
    ASSERT_NE(deskLink->shareReceiver(), nullptr);
    auto share = phone.makeLink(Role::Phone, true);
    share->setActive(true);
    EXPECT_EQ(share->status(), Status::Disconnected) << "the shared copy was read";

    advance(3.0);
    EXPECT_EQ(share->status(), Status::Connected);
    EXPECT_EQ(share->shareDestinationName(), QStringLiteral("Studio Mac"));
    EXPECT_TRUE(share->capabilities().batches);
    EXPECT_EQ(deskLink->shareReceiver()->status(), Status::Connected);
    // Ten seconds exceed the seven-second silence limit, so the session survives only if both ends
    // keep sending.
    advance(10.0);
    EXPECT_EQ(share->status(), Status::Connected) << "kept alive with zero snapshots";

    // The application forgets the pairing: the share tool drops the key at its next tick.
    LinkKeychain(phone.keychain(), phone.bundle(), QStringLiteral("phone"), true).deleteSharedPairing();
    advance(1.0);
    EXPECT_EQ(share->status(), Status::Unpaired);
}

// The protocol agreed in TLS decides how the same byte is read. A framed link takes 5 as the type
// of a preview frame, the pull version takes it as a pull of 3.0 / 254, and with no protocol
// agreed it is illegal.
TEST_F(LinkPair, LegacyPullStreamReadsBareBytes) {
    auto link = phone.makeLink(Role::Phone);
    link->setActive(true);
    advance(1.0);
    // A desk that speaks only the pull version: every byte is a pull byte.
    TlsSettings pullOnly = key.tlsSettings({}, desk.bundle());
    pullOnly.applicationProtocols = {protocols::kPull};
    RawPeer peer(network, net::ServiceEndpoint{{key.serviceName(), QStringLiteral("_tavrin-vask._tcp")}, {}},
                 pullOnly);
    scheduler.runDue();
    peer.send(QByteArray("\x05", 1));
    scheduler.runDue();
    EXPECT_EQ(link->status(), Status::Connected);
    EXPECT_EQ(link->remoteTavrinPull(), 3.0 / 254);

    // With no version at all only 0 and 1 are legal.
    TlsSettings none = pullOnly;
    none.applicationProtocols = {};
    link->disconnect();
    // Longer than the one-second pause after a disconnect, so the link is ready for the next peer.
    advance(1.5);
    RawPeer bare(network, net::ServiceEndpoint{{key.serviceName(), QStringLiteral("_tavrin-vask._tcp")}, {}},
                 none);
    scheduler.runDue();
    ASSERT_TRUE(bare.isReady());
    bare.send(QByteArray("\x01", 1));
    scheduler.runDue();
    EXPECT_EQ(link->status(), Status::Connected);
    bare.send(QByteArray("\x05", 1));
    scheduler.runDue();
    EXPECT_EQ(link->status(), Status::Disconnected);
}

// Two phones pairing with each other.
class PhonePairing : public LinkPair {
protected:
    // The base fixture stored a pairing for the phone under the "phone" name, and it has to go
    // before any link loads it. Pairings between phones live under "phone-peer" and are not
    // touched here.
    PhonePairing() {
        // Start from unpaired phones.
        for (Device* device : {&phone, &other}) {
            LinkKeychain(device->keychain(), device->bundle(), QStringLiteral("phone"), true).deletePairing();
        }
    }

    // Built anew at each call, so the tests look at what the keychain holds now and not at a
    // link's own idea of it.
    LinkKeychain peerItems(Device& device) {
        return LinkKeychain(device.keychain(), device.bundle(), QStringLiteral("phone-peer"), false);
    }

    Device other{scheduler, network, QStringLiteral("Bo’s phone")};
};

// Nobody can hold a key that never reached a peer: no unpairing is owed for it, and one that could never
// be delivered would only pile up, one per failed pairing.
TEST_F(PhonePairing, AnAttemptThatFindsNobodyIsClearedAndOwesNoUnpairing) {
    auto link = phone.makeLink(Role::Phone, false, true);
    link->setActive(true);
    // Repeating the attempt shows that a failed one leaves the link able to start again and that
    // nothing adds up between rounds. In beginPhonePairing the first flag chooses the listening
    // side and the second asks for confirmation.
    for (int attempt = 0; attempt < 3; ++attempt) {
        ASSERT_TRUE(link->beginPhonePairing(kTestCode, true, false, std::nullopt, nullptr));
        EXPECT_EQ(link->status(), Status::Pairing);
        // The attempt lasts 20 s: still Pairing at 19, over at 20.
        advance(19.0);
        EXPECT_EQ(link->status(), Status::Pairing);
        advance(1.0);
        EXPECT_EQ(link->status(), Status::Unpaired);
        EXPECT_EQ(link->issue(), QStringLiteral("Couldn’t connect to the other iPhone."));
        EXPECT_TRUE(link->revocations().empty()) << attempt;
        EXPECT_FALSE(peerItems(phone).hasRevocation(key)) << attempt;
    }
}

// Once this phone told a peer it holds the key, that peer may have saved it: the unpairing is owed.
TEST_F(PhonePairing, AnAttemptThatReachedThePeerIsQueuedForUnpairing) {
    auto link = phone.makeLink(Role::Phone, false, true);
    link->setActive(true);
    ASSERT_TRUE(link->beginPhonePairing(kTestCode, true, false, std::nullopt, nullptr));
    advance(1.0);
    RawPeer peer(network, net::ServiceEndpoint{{key.serviceName(), QStringLiteral("_tavrin-vask._tcp")}, {}},
                 key.tlsSettings(ConnectionPurpose{false, false, true}, other.bundle()));
    advance(0.5);
    ASSERT_TRUE(peer.isReady());
    EXPECT_FALSE(peer.received().isEmpty()) << "the link sent its snapshot";
    // The peer has sent no snapshot of its own, so the pairing never completed; what makes the
    // unpairing due is the snapshot the link sent.
    peer.cancel(); // and the peer, having saved the key or not, goes
    // With the 1.5 s already spent this passes the 20 s limit of the attempt. Nobody is left to
    // answer the request, so it stays both in the link's list and in the keychain.
    advance(20.0);
    EXPECT_EQ(link->status(), Status::Unpaired);
    ASSERT_EQ(link->revocations().size(), 1u);
    EXPECT_EQ(link->revocations().front(), key);
    EXPECT_TRUE(peerItems(phone).hasRevocation(key));
}

TEST_F(PhonePairing, TwoPhonesPairAndKeepThePairingAcrossARestart) {
    auto listening = phone.makeLink(Role::Phone, false, true);
    auto dialling = other.makeLink(Role::Phone, false, true);
    listening->setActive(true);
    dialling->setActive(true);
    int completed = 0;
    QObject::connect(listening.get(), &TavrinLink::pairingCompleted, [&] { ++completed; });
    ASSERT_TRUE(listening->beginPhonePairing(kTestCode, true, false, std::nullopt, nullptr));
    ASSERT_TRUE(dialling->beginPhonePairing(kTestCode, false, false, std::nullopt, nullptr));
    advance(3.0);
    EXPECT_EQ(listening->status(), Status::Connected);
    EXPECT_EQ(dialling->status(), Status::Connected);
    EXPECT_EQ(completed, 1);
    EXPECT_FALSE(peerItems(phone).hasRevocation(key)) << "no confirmation awaited: the request is gone";

    listening.reset();
    auto again = phone.makeLink(Role::Phone, false, true);
    again->setActive(true);
    EXPECT_EQ(again->pairedKey(), key);
    EXPECT_EQ(again->status(), Status::Disconnected);
    // A phone that already has a saved pairing refuses a new attempt, even with the same code, and
    // says why through issue().
    EXPECT_FALSE(again->beginPhonePairing(kTestCode, true, false, std::nullopt, nullptr));
    EXPECT_EQ(again->issue(), QStringLiteral("This iPhone is no longer available to pair."));
}

TEST_F(PhonePairing, AStaleUnpairingRequestNeverUndoesALaterPairing) {
    // A request whose deletion failed, followed by a save of the same code: the request is older.
    ASSERT_TRUE(peerItems(phone).storeRevocation(key));
    // The order of these two calls is the point of the test. The save comes second, so the request
    // is out of date and is dropped; a request left by an unconfirmed pairing has the opposite
    // effect and removes the pairing at the next start.
    ASSERT_TRUE(peerItems(phone).storePairing(key));
    auto link = phone.makeLink(Role::Phone, false, true);
    link->setActive(true);
    advance(1.0);
    EXPECT_EQ(link->pairedKey(), key);
    EXPECT_TRUE(link->revocations().empty());
    EXPECT_FALSE(peerItems(phone).hasRevocation(key));
}

TEST_F(PhonePairing, AnUnconfirmedPairingIsUndoneAfterARestart) {
    auto listening = phone.makeLink(Role::Phone, false, true);
    auto dialling = other.makeLink(Role::Phone, false, true);
    listening->setActive(true);
    dialling->setActive(true);
    ASSERT_TRUE(listening->beginPhonePairing(kTestCode, true, true, std::nullopt, nullptr));
    ASSERT_TRUE(dialling->beginPhonePairing(kTestCode, false, false, std::nullopt, nullptr));
    advance(3.0);
    ASSERT_EQ(listening->status(), Status::Connected);
    EXPECT_TRUE(peerItems(phone).hasRevocation(key)) << "kept until the other phone confirms";

    listening.reset(); // the application ends before the confirmation
    auto again = phone.makeLink(Role::Phone, false, true);
    QString forgotten;
    // Connected before setActive because the pairing is undone during activation: the checks below
    // run without advancing the clock.
    QObject::connect(again.get(), &TavrinLink::pairingForgotten,
                     [&](const QString& name) { forgotten = name; });
    again->setActive(true);
    EXPECT_FALSE(again->pairedKey());
    EXPECT_EQ(forgotten, key.serviceName());
}

// Both phones pair awaiting confirmation; `failedRemoval` makes the keychain refuse the listening phone's
// deletion of its pending request once, when it confirms.
class ConfirmedPhonePairing : public PhonePairing, public ::testing::WithParamInterface<bool> {
protected:
    // Leaves both phones connected, each with a pending request that only its own confirmation
    // removes. A failed ASSERT returns from this helper and not from the test. Tests without a
    // parameter use it too, so it must not call GetParam().
    void pairAwaitingConfirmation() {
        listening->setActive(true);
        dialling->setActive(true);
        ASSERT_TRUE(listening->beginPhonePairing(kTestCode, true, true, std::nullopt, nullptr));
        ASSERT_TRUE(dialling->beginPhonePairing(kTestCode, false, true, std::nullopt, nullptr));
        advance(3.0);
        ASSERT_EQ(listening->status(), Status::Connected);
        ASSERT_EQ(dialling->status(), Status::Connected);
        ASSERT_TRUE(peerItems(phone).hasRevocation(key));
    }

    // Both links go before either is made again, so neither phone can learn anything from a
    // surviving peer. The ten seconds let them reconnect and act on whatever requests the
    // keychains still hold.
    void restart() {
        listening.reset();
        dialling.reset();
        listening = phone.makeLink(Role::Phone, false, true);
        dialling = other.makeLink(Role::Phone, false, true);
        listening->setActive(true);
        dialling->setActive(true);
        advance(10.0);
    }

    // Initialised after the PhonePairing constructor has run, so both phones are already unpaired
    // when their links are made.
    std::unique_ptr<TavrinLink> listening = phone.makeLink(Role::Phone, false, true);
    std::unique_ptr<TavrinLink> dialling = other.makeLink(Role::Phone, false, true);
};

TEST_P(ConfirmedPhonePairing, AConfirmedPairingSurvivesARestartOnBothPhones) {
    pairAwaitingConfirmation();
    listening->confirmPhonePairing(QStringLiteral("ffeeddccbbaa99887766554433221100"));
    EXPECT_TRUE(peerItems(phone).hasRevocation(key)) << "another code confirms nothing";

    if (GetParam()) {
        // Injected just before the confirmation so that the deletion of the request is what meets
        // the fault. The check that follows advances no time, so confirming must get past one
        // refusal by itself.
        phone.keychain().injectFault(Keychain::Operation::Remove, KeychainStatus::InputOutput);
    }
    listening->confirmPhonePairing(kTestCode);
    dialling->confirmPhonePairing(kTestCode);
    EXPECT_FALSE(peerItems(phone).hasRevocation(key));
    EXPECT_FALSE(peerItems(other).hasRevocation(key));

    // The real proof: a request that had survived would undo the pairing at this start.
    restart();
    EXPECT_EQ(listening->pairedKey(), key);
    EXPECT_EQ(dialling->pairedKey(), key);
    EXPECT_TRUE(listening->revocations().empty());
    EXPECT_EQ(listening->status(), Status::Connected);
}

// Runs the TEST_P body twice, without and with the fault. The TEST_F tests on the same fixture run
// once and have no parameter.
INSTANTIATE_TEST_SUITE_P(RemovalFailingOnce, ConfirmedPhonePairing, ::testing::Bool());

TEST_F(ConfirmedPhonePairing, AbandoningAnUnconfirmedPairingUndoesItOnBothPhones) {
    pairAwaitingConfirmation();
    listening->abandonPhonePairing(QStringLiteral("ffeeddccbbaa99887766554433221100"));
    EXPECT_EQ(listening->pairedKey(), key) << "another code abandons nothing";

    listening->abandonPhonePairing(kTestCode);
    EXPECT_FALSE(listening->pairedKey());
    EXPECT_EQ(listening->status(), Status::Unpaired);
    // This phone forgets at once, but the other has to be reached over the network. Its answer is
    // what empties the list of requests.
    advance(5.0);
    EXPECT_FALSE(dialling->pairedKey()) << "told through the forget service";
    EXPECT_TRUE(listening->revocations().empty()) << "the other phone answered";

    // Shows that the removal reached both keychains, since a saved pairing would be loaded again
    // here.
    restart();
    EXPECT_FALSE(listening->pairedKey());
    EXPECT_FALSE(dialling->pairedKey());
}

// The other phone's link is never activated, so no peer can have received the key and no request
// may remain.
TEST_F(ConfirmedPhonePairing, AbandoningBeforeThePeerIsReachedEndsTheAttemptAndOwesNoUnpairing) {
    listening->setActive(true);
    ASSERT_TRUE(listening->beginPhonePairing(kTestCode, true, true, std::nullopt, nullptr));
    listening->abandonPhonePairing(kTestCode);
    EXPECT_EQ(listening->status(), Status::Unpaired);
    EXPECT_TRUE(listening->revocations().empty());
    EXPECT_FALSE(peerItems(phone).hasRevocation(key));

    ASSERT_TRUE(listening->beginPhonePairing(kTestCode, true, false, std::nullopt, nullptr));
    listening->abandonPhonePairing(kTestCode);
    EXPECT_EQ(listening->status(), Status::Pairing) << "only an attempt awaiting confirmation";
    // Unlike abandonPhonePairing this takes no code and ends an attempt that asked for no
    // confirmation.
    listening->abandonPairing();
    EXPECT_EQ(listening->status(), Status::Unpaired);
    EXPECT_FALSE(listening->pairedKey());
}

// The counterpart of the test above: once the pairing is confirmed, abandonPairing has no attempt
// left to end and must not touch the saved key.
TEST_F(ConfirmedPhonePairing, AbandonPairingLeavesACompletedPairingAlone) {
    pairAwaitingConfirmation();
    listening->confirmPhonePairing(kTestCode);
    listening->abandonPairing();
    EXPECT_EQ(listening->pairedKey(), key);
    EXPECT_EQ(listening->status(), Status::Connected);
}

// The pairing is written straight to the keychain, so no peer exists and the request stays queued.
// Removing by key compares with the saved one and refuses another.
TEST_F(PhonePairing, RevokingTwiceKeepsOneRequestAndOnlyTheSavedKeyIsRemoved) {
    peerItems(phone).storePairing(key);
    phone.defaults().set(QStringLiteral("phonePeerListens.") + key.serviceName(), true);
    auto link = phone.makeLink(Role::Phone, false, true);
    link->setActive(true);
    EXPECT_FALSE(
        link->removePairing(*PairingKey::fromSaved(QStringLiteral("ffeeddccbbaa99887766554433221100"))));
    EXPECT_EQ(link->pairedKey(), key);
    EXPECT_TRUE(link->revokePairing());
    EXPECT_FALSE(link->revokePairing()) << "nothing saved any more";
    EXPECT_EQ(link->revocations().size(), 1u);
    EXPECT_EQ(link->status(), Status::Unpaired);
    // The listening flag has to outlast the pairing while the request is still queued.
    EXPECT_TRUE(phone.defaults().contains(QStringLiteral("phonePeerListens.") + key.serviceName()));
}

} // namespace
} // namespace tavrin::link::test
