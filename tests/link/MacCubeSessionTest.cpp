/*
 * Drives the desktop end of a cube session over an in-memory network and checks framing, key
 * agreement, message counters and closing. The fixture's listener wraps an incoming connection in
 * a session whose callbacks record messages, attempt ids and closes. The other end is either a
 * real dialled session or a raw phone that sends hand-built frames after its greeting. Tests
 * advance the shared manual scheduler after sending and before they look at the records. A
 * separate test pins key derivation to fixed vectors.
 */
#include "link/cube/MacCubeSession.h"

#include "link/cube/MacCubeKeys.h"

#include "link/protocol/FileMessage.h"
#include "platform/crypto/ChaChaPoly.h"
#include "support/MemoryNetwork.h"
#include "support/RawPeer.h"

#include <gtest/gtest.h>
#include <vector>

namespace tavrin::link::test {
namespace {

// The two length bytes do not count themselves, so a 1024-byte body makes 1026 bytes on the wire.
// The cast wraps above 65535, so bodies must not be longer.
QByteArray frame(const QByteArray& body) {
    return bigEndian16(static_cast<std::uint16_t>(body.size())) + body;
}

// The desktop's half of a cube session, listening on the in-memory network.
class CubeSession : public ::testing::Test {
protected:
    CubeSession() {
        auto made = network.makeListener(TlsSettings{}, 0);
        listener = std::move(std::get<std::unique_ptr<LinkListener>>(made));
        listener->setConnectionHandler([this](std::shared_ptr<LinkConnection> connection) {
            // A new connection replaces the session held here, so a test that greets again talks
            // to a fresh session whose counter is back at 0. The callbacks are set before start()
            // so that no report is missed.
            accepted = std::make_unique<MacCubeSession>(std::move(connection), identity);
            accepted->onMessage = [this](const MacCubeMessage& message, const QUuid& heardAttempt) {
                messages.push_back(message);
                attempts.push_back(heardAttempt);
            };
            accepted->onClose = [this] { ++closes; };
            accepted->start();
        });
        listener->start();
        scheduler.advance(0);
    }

    net::Endpoint listenerEndpoint() const {
        return net::Endpoint(
            net::HostPort{*net::Host::parse(QStringLiteral("127.0.0.1")), *listener->port()});
    }

    // A phone driven byte by byte: it greets the desktop, then seals what the test gives it.
    struct RawPhone {
        RawPeer peer;
        crypto::X25519PrivateKey key;
        MacCubeHello hello;
        MacCubeKeys keys;

        QByteArray seal(const MacCubeMessage& message, std::uint64_t counter) const {
            return *crypto::sealBox(keys.outbound, *encodeMacCubeMessage(message), cubeCounterBytes(counter));
        }
    };
    // A null receiver means the desktop's own id; another id goes into the greeting as given. The
    // keys are derived from that same greeting, so seal() matches what the desktop expects.
    // Greeting and keys must be ready before the private key is moved into the phone.
    std::unique_ptr<RawPhone> greet(QUuid receiver = {}) {
        auto key = *crypto::X25519PrivateKey::generate();
        MacCubeHello hello{receiver.isNull() ? identity.id : receiver, attempt, key.publicKeyRaw()};
        auto keys = *MacCubeKeys::derive(key, identity.key->publicKeyRaw(), hello, true);
        auto phone = std::unique_ptr<RawPhone>(
            new RawPhone{RawPeer(network, listenerEndpoint(), TlsSettings{}), std::move(key), hello, keys});
        scheduler.advance(0);
        phone->peer.send(frame(*encodeMacCubeHello(hello)));
        scheduler.advance(0);
        return phone;
    }

    // The network is built from the scheduler, so the scheduler has to be declared first.
    ManualScheduler scheduler;
    MemoryNetwork network{scheduler};
    MacCubeIdentity identity = *MacCubeIdentity::generate();
    QUuid attempt = QUuid::createUuid();
    std::unique_ptr<LinkListener> listener;
    std::unique_ptr<MacCubeSession> accepted;
    std::vector<MacCubeMessage> messages;
    std::vector<QUuid> attempts;
    int closes = 0;
};

TEST_F(CubeSession, BothSidesDeriveTheSameCodeAndOpenEachOthersMessages) {
    auto phone =
        MacCubeSession::dial(network, listenerEndpoint(), identity.id, identity.key->publicKeyRaw(), attempt);
    ASSERT_TRUE(phone);
    std::vector<MacCubeMessage> phoneHeard;
    phone->onMessage = [&](const MacCubeMessage& message, const QUuid&) { phoneHeard.push_back(message); };
    phone->start([&] { phone->send(cube::Offer{128, TrialEdgePose{10, 20}}); });
    scheduler.advance(0);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], MacCubeMessage(cube::Offer{128, TrialEdgePose{10, 20}}));
    EXPECT_EQ(attempts[0], attempt);
    ASSERT_TRUE(accepted->keys() && phone->keys());
    EXPECT_EQ(accepted->keys()->pairing, phone->keys()->pairing);
    EXPECT_EQ(phone->keys()->pairing.code().size(), 32);
    // The desktop was given only a connection and its own identity, so it must have learned this
    // key from the greeting.
    EXPECT_EQ(accepted->peerPublicKey(), phone->hello()->publicKey);
    // Each side's own key is what the other sees, so their fingerprints can be compared.
    EXPECT_EQ(accepted->ownPublicKey(), phone->peerPublicKey());
    EXPECT_EQ(phone->ownPublicKey(), accepted->peerPublicKey());
    EXPECT_EQ(phone->ownPublicKey().size(), 32);

    accepted->send(cube::Received{});
    scheduler.advance(0);
    ASSERT_EQ(phoneHeard.size(), 1u);
    EXPECT_EQ(phoneHeard[0], MacCubeMessage(cube::Received{}));
    EXPECT_EQ(closes, 0);
}

// Computed once with Python's cryptography package (X25519, HKDF-SHA256), independently of this code.
TEST(MacCubeKeysTest, MatchFixedVectors) {
    QByteArray phoneRaw, deskRaw;
    for (int i = 1; i <= 32; ++i) {
        phoneRaw.append(static_cast<char>(i));
        // Runs from 101 to 132. Values from 128 on do not fit a signed char but keep their bit
        // pattern, so the raw bytes are still 0x80 to 0x84.
        deskRaw.append(static_cast<char>(100 + i));
    }
    const auto phoneKey = crypto::X25519PrivateKey::fromRaw(phoneRaw);
    const auto deskKey = crypto::X25519PrivateKey::fromRaw(deskRaw);
    ASSERT_TRUE(phoneKey && deskKey);
    EXPECT_EQ(phoneKey->publicKeyRaw().toHex(),
              QByteArray("07a37cbc142093c8b755dc1b10e86cb426374ad16aa853ed0bdfc0b2b86d1c7c"));
    EXPECT_EQ(deskKey->publicKeyRaw().toHex(),
              QByteArray("5714769d116bf76436ae74bc793d2c30ad1903c59ac5273805c7e2698b410c36"));
    const MacCubeHello hello{QUuid(QStringLiteral("00112233-4455-6677-8899-aabbccddeeff")),
                             QUuid(QStringLiteral("deadbeef-0000-4000-8000-000000000001")),
                             phoneKey->publicKeyRaw()};
    // The last argument is true on the phone's side and false on the desktop's. Both sides pass
    // the phone's greeting, and the flag swaps the directions: the phone's outbound key is the
    // desktop's inbound one.
    const auto phone = MacCubeKeys::derive(*phoneKey, deskKey->publicKeyRaw(), hello, true);
    const auto desk = MacCubeKeys::derive(*deskKey, phoneKey->publicKeyRaw(), hello, false);
    ASSERT_TRUE(phone && desk);
    const auto hex = [](const crypto::SymmetricKey& key) {
        return QByteArray(reinterpret_cast<const char*>(key.bytes().data()), crypto::SymmetricKey::kSize).toHex();
    };
    const QByteArray phoneToDesk("0cee6b5f4a55abbaf13e8413bed2af2bec1fd2cf1b49fad22d18b6c1fb5a9803");
    const QByteArray deskToPhone("434144f8e0b639f17289b5b8557a6a7a888f931bbf1396c241d467499e0d8fb6");
    EXPECT_EQ(hex(phone->outbound), phoneToDesk);
    EXPECT_EQ(hex(phone->inbound), deskToPhone);
    EXPECT_EQ(hex(desk->outbound), deskToPhone);
    EXPECT_EQ(hex(desk->inbound), phoneToDesk);
    EXPECT_EQ(phone->pairing.code(), QStringLiteral("57b9fadfb5b0e05ca862ae7cf783772c"));
    EXPECT_EQ(desk->pairing, phone->pairing);
    EXPECT_EQ(keyFingerprint(deskKey->publicKeyRaw()), QStringLiteral("ee:d3:85:a2:4e:f7:97:6a"));
}

TEST_F(CubeSession, FrameLengthsOutsideOneTo1024Close) {
    // A received message of 996 bytes of JSON: a 1024-byte sealed body.
    const QByteArray padding(996 - QByteArrayLiteral(R"({"received":{},"x":""})").size(), 'a');
    const QByteArray longest =
        QByteArrayLiteral(R"({"received":{},"x":")") + padding + QByteArrayLiteral(R"("})");
    ASSERT_EQ(longest.size(), 996);

    auto phone = greet();
    const QByteArray body = *crypto::sealBox(phone->keys.outbound, longest, cubeCounterBytes(0));
    ASSERT_EQ(body.size(), 1024);
    phone->peer.send(frame(body));
    scheduler.advance(0);
    ASSERT_EQ(messages.size(), 1u) << "a 1024-byte body is accepted";
    EXPECT_EQ(closes, 0);

    // The values just below and just above the allowed range. closes is cleared before greet(), so
    // replacing the earlier session must not count as a close either.
    for (const std::uint16_t length : {std::uint16_t{0}, std::uint16_t{1025}}) {
        SCOPED_TRACE(length);
        closes = 0;
        auto next = greet();
        next->peer.send(bigEndian16(length) + QByteArray(length, 'a'));
        scheduler.advance(0);
        EXPECT_EQ(closes, 1);
    }
}

TEST_F(CubeSession, AFrameOutOfTurnOrAlteredCloses) {
    // A frame opens only with the counter the receiver has reached. In {1, 0} the first frame
    // already fails and the good one behind it comes too late, so none opens; in {0, 0} the second
    // copy is tried against counter 1.
    const struct {
        const char* name;
        std::vector<int> order; // counters of the frames sent, in sending order; -1 an altered frame
        std::size_t opened;
    } cases[] = {
        {"in order", {0, 1}, 2},
        {"reordered", {1, 0}, 0},
        {"repeated", {0, 0}, 1},
        {"altered", {0, -1}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The old session goes before the records are cleared, so nothing it reports on the way
        // out counts for the next case.
        accepted.reset();
        messages.clear();
        closes = 0;
        auto phone = greet();
        std::vector<QByteArray> sealed{phone->seal(cube::Preview{3, std::nullopt}, 0),
                                       phone->seal(cube::Preview{4, std::nullopt}, 1)};
        for (const int counter : c.order) {
            QByteArray body = counter >= 0 ? sealed[counter] : sealed[1];
            if (counter < 0) {
                // This frame's counter is the one due next, so only the flipped bit can make it
                // fail.
                body[20] = static_cast<char>(body[20] ^ 1);
            }
            phone->peer.send(frame(body));
        }
        scheduler.advance(0);
        EXPECT_EQ(messages.size(), c.opened);
        EXPECT_EQ(closes, c.opened == c.order.size() ? 0 : 1);
    }
}

TEST_F(CubeSession, BodiesThatCannotBeOpenedClose) {
    // 27 bytes is one short of the nonce and tag of an empty message. The second body is a
    // well-formed greeting, but after the first greeting only sealed frames are accepted.
    const struct {
        const char* name;
        QByteArray body;
    } cases[] = {
        {"shorter than nonce and tag", QByteArray(27, 'a')},
        {"a second plain greeting",
         *encodeMacCubeHello(MacCubeHello{identity.id, attempt, QByteArray(32, 'k')})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        closes = 0;
        auto phone = greet();
        phone->peer.send(frame(c.body));
        scheduler.advance(0);
        EXPECT_EQ(closes, 1);
    }
    EXPECT_TRUE(messages.empty());
}

TEST_F(CubeSession, AGreetingForAnotherReceiverClosesWithoutAReply) {
    // The session is made when the connection comes in, before the greeting is read, so accepted
    // exists even though the greeting is refused.
    auto phone = greet(QUuid::createUuid());
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(accepted->keys());
    EXPECT_TRUE(phone->peer.received().isEmpty());
}

TEST_F(CubeSession, TheSameMessageSealsDifferentlyEachTime) {
    auto phone = greet();
    accepted->send(cube::Received{});
    accepted->send(cube::Received{});
    scheduler.advance(0);
    const QByteArray bytes = phone->peer.received();
    ASSERT_GE(bytes.size(), 4);
    // Equal plaintexts give equal lengths, so one prefix serves both frames. The 15 bytes of JSON
    // seal to 43: the second prefix starts at offset 45 and its body at 47, which is 4 + length.
    const auto length = readBigEndian(bytes.left(2));
    const QByteArray first = bytes.mid(2, length);
    const QByteArray second = bytes.mid(4 + length, length);
    EXPECT_NE(first, second);
    const auto opened = [&](const QByteArray& box, std::uint64_t counter) {
        return crypto::openBox(phone->keys.inbound, box, cubeCounterBytes(counter));
    };
    EXPECT_EQ(opened(first, 0), QByteArrayLiteral(R"({"received":{}})"));
    EXPECT_EQ(opened(second, 1), QByteArrayLiteral(R"({"received":{}})"));
    EXPECT_FALSE(opened(second, 0)) << "each message is bound to its counter";
}

TEST_F(CubeSession, OnCloseRunsOnceAndSendsAfterCloseAreIgnored) {
    auto phone = greet();
    // Takes the place of the fixture's handler, so it has to count for itself. Its own close()
    // call checks that closing from inside the callback does not run it again.
    accepted->onClose = [this] {
        ++closes;
        accepted->close();
    };
    accepted->close();
    accepted->close();
    accepted->send(cube::Received{});
    scheduler.advance(0);
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(phone->peer.received().isEmpty());
    EXPECT_FALSE(accepted->endpoint(0));
}

} // namespace
} // namespace tavrin::link::test
