/*
 * Plays out the removal of a pairing between a phone and a desk on one simulated network, where
 * time moves only when a test advances it. A revocation is kept in the keychain until the peer has
 * answered, and a separate "forget" service carries a one-byte request and a one-byte reply. Some
 * tests run two real links against each other; others put a RawPeer or a hand-made listener on one
 * side to send wrong, late or no bytes. Results are read both from the link and from the device's
 * keychain items, since the two have to agree.
 */
#include "support/LinkHarness.h"
#include "support/RawPeer.h"

#include <gtest/gtest.h>

namespace tavrin::link::test {
namespace {

// Well formed like kTestCode but different, so a key made from it has another secret and its
// handshake with the paired phone fails.
const QString kOtherCode = QStringLiteral("ffeeddccbbaa99887766554433221100");
// The bytes every build sends: 'F' asks, 'K' answers.
const QByteArray kRequest(1, '\x46');
const QByteArray kReply(1, '\x4B');

Role opposite(Role role) {
    return role == Role::Phone ? Role::Mac : Role::Phone;
}

// A phone-role and a mac-role device paired with each other, on one in-memory network and clock.
class Unpairing : public ::testing::TestWithParam<Role> {
protected:
    // Runs after the members below are built, so both devices exist already. The pairings go in
    // before a test makes a link, as if left there by an earlier run.
    Unpairing() {
        desk.bundle().setIdentifier(QStringLiteral("local.tavrin.desktop"));
        phone.storePairing(Role::Phone, kTestCode);
        desk.storePairing(Role::Mac, kTestCode);
    }

    Device& device(Role role) { return role == Role::Phone ? phone : desk; }
    // The one-second advance lets the link start its listeners, so a test can dial the forget
    // service as soon as this returns.
    std::unique_ptr<TavrinLink> activePhone() {
        auto link = phone.makeLink(Role::Phone);
        link->setActive(true);
        scheduler.advance(1.0);
        return link;
    }
    // Uses the same role word and final flag as Device::storePairing() without a phone peer, so it
    // reads the very items the link works on.
    LinkKeychain items(Role role) {
        return LinkKeychain(device(role).keychain(), device(role).bundle(), roleWord(role), true);
    }
    // The word names the side that listens, not the one that dials: a request to the phone goes to
    // "forget-phone-" followed by the key's service name.
    net::Endpoint forgetService(const QString& word, const PairingKey& of) const {
        return net::ServiceEndpoint{{QStringLiteral("forget-") + word + QLatin1Char('-') + of.serviceName(),
                                     QStringLiteral("_tavrin-vask._tcp"), QStringLiteral("local.")},
                                    {}};
    }
    // The second flag selects the forget protocol. A purpose left at its defaults gives the link's
    // ordinary protocols with the same secret, which one test below uses to get through the
    // handshake and still be ignored.
    TlsSettings revoking(const PairingKey& with) {
        return with.tlsSettings(ConnectionPurpose{false, true, false}, desk.bundle());
    }

    const PairingKey key = *PairingKey::fromSaved(kTestCode);
    const PairingKey otherKey = *PairingKey::fromSaved(kOtherCode);
    // The order matters: the network is built on the scheduler and the devices on both, and
    // destruction runs the other way round.
    ManualScheduler scheduler;
    MemoryNetwork network{scheduler};
    Device phone{scheduler, network, QStringLiteral("Ana’s phone")};
    Device desk{scheduler, network, QStringLiteral("Studio Mac")};
};

// The returning side has no link during the first block, so the dials find no service and the
// revocation stays pending. Leaving the block destroys the link, and only the keychain carries the
// request over to the next one. Run for both roles, since either side may do the forgetting.
TEST_P(Unpairing, ForgettingWhileThePeerIsAwayUndoesThePairingOnBothSidesWhenItReturns) {
    const Role forgetting = GetParam();
    const Role returning = opposite(forgetting);
    {
        auto link = device(forgetting).makeLink(forgetting);
        link->setActive(true);
        scheduler.advance(1.0);
        ASSERT_TRUE(link->revokePairing());
        scheduler.advance(10.0); // attempts that find nobody
        EXPECT_EQ(link->revocations().size(), 1u);
    } // the program ends before the peer is back
    EXPECT_TRUE(items(forgetting).hasRevocation(key));

    auto restarted = device(forgetting).makeLink(forgetting);
    restarted->setActive(true);
    EXPECT_EQ(restarted->status(), Status::Unpaired);
    ASSERT_EQ(restarted->revocations().size(), 1u) << "the pending unpairing survived the restart";

    auto peer = device(returning).makeLink(returning);
    QString forgotten;
    // Connected before the link becomes active, so the signal cannot be missed.
    QObject::connect(peer.get(), &TavrinLink::pairingForgotten,
                     [&](const QString& name) { forgotten = name; });
    peer->setActive(true);
    scheduler.advance(6.0);
    EXPECT_EQ(forgotten, key.serviceName());
    EXPECT_FALSE(peer->pairedKey());
    EXPECT_FALSE(items(returning).readPairing());
    EXPECT_TRUE(restarted->revocations().empty());
    EXPECT_FALSE(items(forgetting).hasRevocation(key));

    // Taken once the exchange is over; an equal count 20 seconds later shows that the revocation
    // is no longer retried and the former peer does not look for the link either.
    const auto dials = network.connectionsMade();
    scheduler.advance(20.0);
    EXPECT_EQ(network.connectionsMade(), dials) << "neither side tries to reach the other again";
    EXPECT_EQ(peer->status(), Status::Unpaired);
    EXPECT_EQ(restarted->status(), Status::Unpaired);
    EXPECT_TRUE(network.listeningPorts().empty());
}

INSTANTIATE_TEST_SUITE_P(EitherSide, Unpairing, ::testing::Values(Role::Phone, Role::Mac),
                         [](const auto& param) { return roleWord(param.param).toStdString(); });

// The secret is tested first: a key from another code fails in the handshake. A peer with the
// right code but the wrong protocol or the wrong byte connects, yet is cut off with no reply and
// the pairing intact. Only the last peer, which has all three right, removes the pairing and gets
// the reply.
TEST_F(Unpairing, OnlyAHolderOfTheCodeSpeakingTheForgetProtocolIsHeard) {
    auto link = activePhone();
    const auto service = forgetService(QStringLiteral("phone"), key);

    RawPeer otherCode(network, service, revoking(otherKey));
    scheduler.runDue();
    EXPECT_EQ(otherCode.lastState(), ConnectionState::Failed) << "the handshake needs the code";

    const struct {
        const char* name;
        TlsSettings tls;
        QByteArray byte;
    } ignored[] = {
        {"the link's protocols, not the forget protocol", key.tlsSettings({}, desk.bundle()), kRequest},
        {"the reply byte instead of the request", revoking(key), kReply},
    };
    // The link has to give up each of these exchanges before the next peer dials, as it serves one
    // at a time.
    for (const auto& c : ignored) {
        SCOPED_TRACE(c.name);
        RawPeer peer(network, service, c.tls);
        scheduler.runDue();
        ASSERT_TRUE(peer.isReady());
        peer.send(c.byte);
        scheduler.runDue();
        EXPECT_EQ(link->pairedKey(), key);
        EXPECT_TRUE(peer.endedStream()) << "the exchange ends at once";
        EXPECT_TRUE(peer.received().isEmpty());
    }

    RawPeer holder(network, service, revoking(key));
    scheduler.runDue();
    holder.send(kRequest);
    scheduler.runDue();
    EXPECT_FALSE(link->pairedKey());
    EXPECT_FALSE(items(Role::Phone).readPairing());
    EXPECT_EQ(holder.received(), kReply);
}

// The second peer completes its handshake and is then closed, while the first keeps the slot.
// After 4 seconds without a request the first is ended too, and a third peer finds the slot free.
TEST_F(Unpairing, ASecondIncomingExchangeIsRefusedWhileOneRuns) {
    auto link = activePhone();
    const auto service = forgetService(QStringLiteral("phone"), key);
    RawPeer first(network, service, revoking(key));
    scheduler.runDue();
    ASSERT_TRUE(first.isReady());
    RawPeer second(network, service, revoking(key));
    scheduler.runDue();
    EXPECT_TRUE(second.endedStream()) << "closed once authenticated, the slot being taken";
    EXPECT_EQ(first.lastState(), ConnectionState::Ready);

    scheduler.advance(4.0);
    EXPECT_TRUE(first.endedStream()) << "a silent exchange ends after 4 s on the listening side too";
    RawPeer third(network, service, revoking(key));
    scheduler.runDue();
    EXPECT_TRUE(third.isReady());
    EXPECT_EQ(link->pairedKey(), key);
}

// The slot counts only peers that have finished the handshake, so twenty connections stuck before
// that point must not keep out the holder of the code.
TEST_F(Unpairing, HostsWithoutTheCodeCannotHoldTheListenerAgainstARealUnpairing) {
    auto link = activePhone();
    const auto service = forgetService(QStringLiteral("phone"), key);
    // Idle connections that never start TLS, opened again as fast as they are closed.
    std::vector<std::shared_ptr<LinkConnection>> idle;
    for (int i = 0; i < 20; ++i) {
        // The vector keeps the connections alive; one that was dropped would close itself in its
        // destructor and no longer occupy the listener.
        idle.push_back(network.makeSilentConnection(service));
        idle.back()->start();
        scheduler.runDue();
    }
    RawPeer holder(network, service, revoking(key));
    scheduler.runDue();
    ASSERT_TRUE(holder.isReady());
    holder.send(kRequest);
    scheduler.runDue();
    EXPECT_EQ(holder.received(), kReply);
    EXPECT_FALSE(link->pairedKey());
}

TEST_F(Unpairing, AnExchangeWithASilentPeerEndsAfterFourSeconds) {
    // The desk's forget listener, played by the test: it takes the request and never answers.
    auto made = network.makeListener(revoking(key), 0);
    auto listener = std::move(std::get<std::unique_ptr<LinkListener>>(made));
    listener->setService(ServiceAdvert{
        QStringLiteral("forget-mac-") + key.serviceName(), QStringLiteral("_tavrin-vask._tcp"), {}});
    std::shared_ptr<LinkConnection> accepted;
    QByteArray request;
    bool ended = false;
    listener->setConnectionHandler([&](std::shared_ptr<LinkConnection> connection) {
        // Only the first connection is played out. Returning here lets go of any later one, which
        // then closes.
        if (accepted) {
            return;
        }
        accepted = std::move(connection);
        accepted->start();
        // The first read takes the request. The second is there only to notice the end: the link
        // sends nothing more, so that read completes with an error when the link closes its side.
        accepted->receive(1, [&](const QByteArray& data, std::optional<net::Error>) {
            request = data;
            accepted->receive(
                1, [&](const QByteArray&, std::optional<net::Error> error) { ended = error.has_value(); });
        });
    });
    listener->start();

    auto link = phone.makeLink(Role::Phone);
    link->setActive(true);
    ASSERT_TRUE(link->revokePairing());
    const double started = scheduler.now();
    // Brackets the limit: one millisecond before it the exchange is still open, and at exactly 4
    // seconds it has ended.
    scheduler.advanceTo(started + 3.999);
    EXPECT_EQ(request, kRequest);
    EXPECT_FALSE(ended);
    scheduler.advanceTo(started + 4.0);
    EXPECT_TRUE(ended);

    // The completion does nothing but has to be callable, because the connection calls it without
    // checking.
    accepted->send(kReply, [](std::optional<net::Error>) {});
    scheduler.advance(0.5);
    EXPECT_EQ(link->revocations().size(), 1u) << "a reply after the limit is never read";
    EXPECT_TRUE(items(Role::Phone).hasRevocation(key));
}

// Both devices have the phone role here, so the role word cannot tell them apart. The saved flag
// decides instead: the one that listened while pairing offers its forget service under "mac", the
// one that dialled under "phone". A dial to the other word finds no service and does not become
// ready.
TEST_F(Unpairing, PhonePeersListenUnderOppositeWords) {
    for (const bool listens : {true, false}) {
        SCOPED_TRACE(listens ? "listened while pairing" : "dialled while pairing");
        Device other{scheduler, network, QStringLiteral("Bo’s phone")};
        other.storePairing(Role::Phone, kTestCode, true);
        other.defaults().set(QStringLiteral("phonePeerListens.") + key.serviceName(), listens);
        auto link = other.makeLink(Role::Phone, false, true);
        link->setActive(true);
        scheduler.advance(1.0);
        const TlsSettings tls = key.tlsSettings(ConnectionPurpose{false, true, true}, desk.bundle());
        RawPeer own(network, forgetService(listens ? QStringLiteral("mac") : QStringLiteral("phone"), key),
                    tls);
        RawPeer opposite(network,
                         forgetService(listens ? QStringLiteral("phone") : QStringLiteral("mac"), key), tls);
        scheduler.runDue();
        EXPECT_TRUE(own.isReady());
        EXPECT_FALSE(opposite.isReady());
    }
}

TEST_F(Unpairing, WithoutInteractivePhotoAccessNothingIsSentListenedForOrActedOn) {
    // A revocation for a different key than the current pairing gives the link something to send,
    // so the absence of dials below means it is held back and not merely idle.
    ASSERT_TRUE(items(Role::Phone).storeRevocation(otherKey));
    phone.photoAccess().interactive = false;
    auto link = phone.makeLink(Role::Phone);
    link->setActive(true);
    ASSERT_TRUE(link->isActive()) << "it runs for its trusted pairing";
    scheduler.advance(10.0);
    EXPECT_EQ(network.connectionsMade(), 0u);
    EXPECT_EQ(network.listeningPorts().size(), 1u) << "the link's own listener only";
    EXPECT_TRUE(items(Role::Phone).hasRevocation(otherKey));

    phone.photoAccess().interactive = true;
    scheduler.advance(1.0);
    ASSERT_FALSE(network.dialled().empty());
    EXPECT_EQ(network.dialled().front(), forgetService(QStringLiteral("mac"), otherKey));

    // Access taken away between two ticks: a request that arrives then removes nothing.
    RawPeer peer(network, forgetService(QStringLiteral("phone"), key), revoking(key));
    scheduler.runDue();
    ASSERT_TRUE(peer.isReady());
    // runDue() follows without any time being advanced, so the link cannot rely on a later tick to
    // notice the change; access has to be looked at again when the request is read.
    phone.photoAccess().interactive = false;
    peer.send(kRequest);
    scheduler.runDue();
    EXPECT_EQ(link->pairedKey(), key);
    EXPECT_TRUE(peer.received().isEmpty());
}

} // namespace
} // namespace tavrin::link::test
