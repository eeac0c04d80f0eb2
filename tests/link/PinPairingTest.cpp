/*
 * Runs PIN pairing between a phone and a desk on an in-memory network with a hand-driven clock.
 * Both sides start with the same PIN, the phone ends up with a permanent code, and the code then
 * carries a second connection that completes the pairing. The fixture holds both devices; some
 * tests use both links, while others replace the desk with a RawPeer to stop the exchange halfway.
 * Time moves only when a test advances the scheduler, so deadlines can be checked on both sides of
 * their limit.
 */
#include "link/protocol/FileMessage.h"
#include "support/LinkHarness.h"
#include "support/RawPeer.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace tavrin::link::test {
namespace {

const QString kPin = QStringLiteral("0123456789abcdef01234567");
// Well formed like kPin, so pairing starts with it and fails on the key rather than on validation.
const QString kWrongPin = QStringLiteral("fedcba9876543210fedcba98");

// Two unpaired devices meeting through a PIN, on the in-memory network.
class PinPairing : public ::testing::Test {
protected:
    // Gives the desk an identifier other than the release one, which limits the link to file
    // version 11.
    PinPairing() { desk.bundle().setIdentifier(QStringLiteral("local.tavrin.desktop")); }

    // The order of declaration matters: network, devices and links are built on the members above
    // them, and destruction in reverse takes the links down first.
    ManualScheduler scheduler;
    MemoryNetwork network{scheduler};
    Device phone{scheduler, network, QStringLiteral("Ana’s phone")};
    Device desk{scheduler, network, QStringLiteral("Studio Mac")};
    std::unique_ptr<TavrinLink> phoneLink = phone.makeLink(Role::Phone);
    std::unique_ptr<TavrinLink> deskLink = desk.makeLink(Role::Mac);

    double handOverWithoutDialling();
};

TEST_F(PinPairing, ThePermanentCodeIsHandedOverAndCarriesTheNextConnection) {
    int completed = 0;
    for (auto* link : {phoneLink.get(), deskLink.get()}) {
        QObject::connect(link, &TavrinLink::pairingCompleted, [&] { ++completed; });
        link->setActive(true);
    }
    ASSERT_TRUE(phoneLink->beginPinPairing(kPin, 20.0));
    ASSERT_TRUE(deskLink->beginPinPairing(kPin, 20.0));
    scheduler.advance(5.0);
    ASSERT_EQ(phoneLink->status(), Status::Connected);
    ASSERT_EQ(deskLink->status(), Status::Connected);
    // One signal from each side.
    EXPECT_EQ(completed, 2);

    const auto code = phoneLink->pairedKey()->code();
    EXPECT_EQ(code.size(), 32);
    // The permanent code has 32 characters against the 24 of the PIN, and the key made from it is
    // no longer a PIN key.
    EXPECT_NE(code, kPin);
    EXPECT_FALSE(phoneLink->pairedKey()->isPIN());
    EXPECT_EQ(deskLink->pairedKey(), phoneLink->pairedKey());
    // Reads through a separate keychain object, which shows that the code was stored and not just
    // held by the link.
    EXPECT_EQ(LinkKeychain(phone.keychain(), phone.bundle(), QStringLiteral("phone"), true).readPairing(),
              phoneLink->pairedKey());
    EXPECT_TRUE(phoneLink->capabilities().webPushSetup) << "a link connection at version 11";
    EXPECT_FALSE(phoneLink->capabilities().nativePush);
}

TEST_F(PinPairing, AWrongPinNeverYieldsACode) {
    phoneLink->setActive(true);
    deskLink->setActive(true);
    ASSERT_TRUE(phoneLink->beginPinPairing(kPin, 20.0));
    ASSERT_TRUE(deskLink->beginPinPairing(kWrongPin, 20.0));
    // One second before the 20 second limit the phone is still pairing; the last second ends the
    // attempt and sets the issue text.
    scheduler.advance(19.0);
    EXPECT_GE(network.connectionsMade(), 3u) << "the desk kept trying the pairing service";
    EXPECT_FALSE(phoneLink->pairedKey());
    EXPECT_EQ(phoneLink->status(), Status::Pairing);
    EXPECT_FALSE(LinkKeychain(phone.keychain(), phone.bundle(), QStringLiteral("phone"), true).readPairing());
    scheduler.advance(1.0);
    EXPECT_EQ(phoneLink->status(), Status::Unpaired);
    EXPECT_EQ(phoneLink->issue(), QStringLiteral("Mac not found. Check the gate code and local network."));
}

// The desk's side of the exchange, played by the test: it hands over a code, takes the port and never
// dials it. Returns when the phone saved the code.
double PinPairing::handOverWithoutDialling() {
    phoneLink->setActive(true);
    EXPECT_TRUE(phoneLink->beginPinPairing(kPin, 20.0));
    // Gives the phone time to offer its pairing service before the peer dials it.
    scheduler.advance(1.0);
    const auto pin = *PairingKey::pin(kPin);
    // Dials the pairing service, named after the digits of the PIN, with the PIN's key. The
    // permanent code travels over this connection, so the phone accepts it from a peer that knows
    // the PIN.
    RawPeer handingOver(network,
                        net::ServiceEndpoint{{QStringLiteral("tavrin-vask-pair-") + pin.serviceDigits(),
                                              QStringLiteral("_tavrin-vask._tcp")},
                                             {}},
                        pin.tlsSettings({}, desk.bundle()));
    scheduler.runDue();
    EXPECT_TRUE(handingOver.isReady());
    EXPECT_EQ(handingOver.tlsMetadata()->cipherSuite, kCipherEcdhePskChaCha20Poly1305);
    handingOver.send(kTestCode.toUtf8());
    scheduler.runDue();
    EXPECT_TRUE(phoneLink->pairedKey());
    EXPECT_EQ(phoneLink->pairedKey()->code(), kTestCode);
    EXPECT_EQ(handingOver.received().size(), 2) << "the port of the listener for the new code";
    // The answer is the port as two bytes, high byte first: 0x13 0x88 would be 19 * 256 + 136 =
    // 5000. It must be one the phone is really listening on.
    const auto port = static_cast<std::uint16_t>(readBigEndian(handingOver.received()));
    const auto ports = network.listeningPorts();
    EXPECT_NE(std::find(ports.begin(), ports.end(), port), ports.end());
    handingOver.cancel();
    return scheduler.now();
}

TEST_F(PinPairing, ACodeWhoseConnectionNeverComesIsRevokedAfterThirtySeconds) {
    const double saved = handOverWithoutDialling();
    ASSERT_TRUE(phoneLink->pairedKey());
    // The 30 seconds run from the saving of the code. The 20 second PIN window, opened a second
    // before that, has already passed here without dropping the key.
    scheduler.advanceTo(saved + 29.0);
    EXPECT_TRUE(phoneLink->pairedKey());
    scheduler.advanceTo(saved + 30.0);
    EXPECT_FALSE(phoneLink->pairedKey());
    EXPECT_EQ(phoneLink->issue(),
              QStringLiteral("Pairing did not finish. Check the local network and try again."));
    EXPECT_EQ(phoneLink->revocations().size(), 1u) << "the desk is told to forget the code";
}

TEST_F(PinPairing, AbandoningWhileTheCodeIsHandedOverRevokesIt) {
    handOverWithoutDialling();
    // The key is already saved at this point, yet pairing still counts as unfinished until the new
    // connection comes. Abandoning therefore has to erase the stored code as well as the one in
    // memory, and queue a revocation for the desk.
    ASSERT_TRUE(phoneLink->completingPairing());
    phoneLink->abandonPairing();
    EXPECT_FALSE(phoneLink->pairedKey());
    EXPECT_EQ(phoneLink->status(), Status::Unpaired);
    EXPECT_FALSE(LinkKeychain(phone.keychain(), phone.bundle(), QStringLiteral("phone"), true).readPairing());
    EXPECT_EQ(phoneLink->revocations().size(), 1u) << "the desk is told to forget the code";
}

// Covers three refusals: a link that is not active, a PIN of the wrong length, and a link that
// already has a pairing. None of them may change the state of the unpaired link.
TEST_F(PinPairing, OnlyAnActiveUnpairedLinkStartsWithAValidPin) {
    EXPECT_FALSE(phoneLink->beginPinPairing(kPin, 20.0)) << "not active";
    phoneLink->setActive(true);
    EXPECT_FALSE(phoneLink->beginPinPairing(QStringLiteral("0123"), 20.0));
    // Stored before the second link is made, so that link starts out paired while phoneLink stays
    // as it was.
    phone.storePairing(Role::Phone, kTestCode);
    auto paired = phone.makeLink(Role::Phone);
    paired->setActive(true);
    EXPECT_FALSE(paired->beginPinPairing(kPin, 20.0));
    EXPECT_EQ(phoneLink->status(), Status::Unpaired);
}

} // namespace
} // namespace tavrin::link::test
