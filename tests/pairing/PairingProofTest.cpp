/*
 * Pins down the bytes that two phones exchange to prove they hold the right keys, and what a
 * reader must refuse. A proof is derived from one private key, the other side's public key and the
 * two keys in their roles; its secret, tags and frames all follow from that. The tests start from
 * fixed vectors, then change one input at a time: role, message, payload, key, length or
 * timestamp. A changed vector means that phones with the old format can no longer pair with the
 * new one.
 */
#include "ProofFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tavrin::pairing {
namespace {

using testing::ProofPair;

QByteArray hex(const char* text) {
    return QByteArray::fromHex(text);
}

// Computed once with Python's `cryptography` package (X25519, HKDF-SHA256, HMAC-SHA256) from the keys of
// ProofPair, so both ends of the derivation are checked against an independent implementation.
TEST(PairingProof, MatchesVectorsOfAnIndependentImplementation) {
    const ProofPair keys;
    ASSERT_EQ(keys.offer.publicKeyRaw(), hex("07a37cbc142093c8b755dc1b10e86cb426374ad16aa853ed0bdfc0b2b86d1c7c"));
    ASSERT_EQ(keys.target.publicKeyRaw(), hex("64b101b1d0be5a8704bd078f9895001fc03e8e9f9522f188dd128d9846d48466"));
    // The two proofs come from opposite private keys and must agree on each value, since one phone
    // checks what the other one made.
    for (const auto& proof : {keys.giving(), keys.receiving()}) {
        EXPECT_EQ(proof.secret(), QStringLiteral("a90e08bcb9b0f31de91d9b9b1e12d145"));
        EXPECT_EQ(proof.token(PairingMessage::Claim),
                  hex("7c994260a9ce45396f10a8376fe66a60acd495862dc6ccd86c53438b0928e09f"));
        // The reply is 34 bytes: the port in two bytes, 443 being 01bb, and a 32 byte tag. Without
        // a port the first two bytes are zero, and the tag differs as well.
        EXPECT_EQ(proof.listenerReply(443),
                  hex("01bbe3333c0fc6289e9ddb4dc9879f040a57dc4cf5f823ee98153fe4ac018171b611"));
        EXPECT_EQ(proof.listenerReply(std::nullopt),
                  hex("000026b6947957d3a034ad8f192002e4d532ff43c21fd93895935446c99d1b4f0a6e"));
        // Forty bytes: the timestamp as an eight byte double, then the tag.
        EXPECT_EQ(proof.confirmationFrame(PairingMessage::Finish, 788000000.5),
                  hex("41c77bf6804000005ba813a0c61836ce73b03b0cf742c3de2a56522c7d9aa3ab22efcc2cf0e19bc7"));
        // The twelve bytes passed in are sent as they are, followed by the tag. The port does not
        // appear in the frame; it goes into the tagged payload, so the reader has to know it from
        // elsewhere.
        EXPECT_EQ(proof.reverseRequest(hex("a0a1a2a3a4a5a6a7a8a9aaab"), 50123),
                  hex("a0a1a2a3a4a5a6a7a8a9aaab0df44c092b4069709373a7dba4635a06feb801311742a5eccf5941f98bc63c7a"));
    }
}

TEST(PairingProof, DependsOnWhichKeyIsTheOfferAndRefusesUnusableKeys) {
    const ProofPair keys;
    // Private key and peer key are the same as for the giving proof, and so is the shared secret
    // of the key exchange. Just the last two arguments, which say who offers, are exchanged, so a
    // different result shows that the roles enter the derivation.
    const auto swapped = PairingProof::derive(keys.offer, keys.target.publicKeyRaw(), keys.target.publicKeyRaw(),
                                              keys.offer.publicKeyRaw());
    ASSERT_TRUE(swapped);
    EXPECT_NE(swapped->secret(), keys.giving().secret());
    EXPECT_NE(swapped->token(PairingMessage::Claim), keys.giving().token(PairingMessage::Claim));

    const QByteArray peer = keys.target.publicKeyRaw();
    const QByteArray offer = keys.offer.publicKeyRaw();
    // Keys of 31 and 33 bytes are refused rather than padded or cut.
    EXPECT_FALSE(PairingProof::derive(keys.offer, peer.left(31), offer, peer));
    EXPECT_FALSE(PairingProof::derive(keys.offer, peer + '\0', offer, peer));
    EXPECT_FALSE(PairingProof::derive(keys.offer, QByteArray(32, '\0'), offer, peer)); // small-order point
    // The offer key is checked too, although it is not the key used for the exchange here.
    EXPECT_FALSE(PairingProof::derive(keys.offer, peer, offer.left(31), peer));
}

TEST(PairingProof, TagsMatchOnlyTheirOwnMessagePayloadAndKey) {
    const ProofPair keys;
    const auto proof = keys.receiving();
    const QByteArray payload = hex("a0a1a2a3a4a5a6a7a8a9aaab");
    const QByteArray tag = proof.token(PairingMessage::ReverseSource, payload);
    EXPECT_TRUE(proof.matches(tag, PairingMessage::ReverseSource, payload));

    QByteArray otherPayload = payload;
    // Flips a single bit of the payload and leaves its length alone.
    otherPayload[5] = static_cast<char>(otherPayload[5] ^ 1);
    // The same offer key with a different target, so the two proofs differ in the receiving phone.
    const auto otherOffer = *PairingProof::derive(keys.offer, testing::fixedKey(0x21).publicKeyRaw(),
                                                  keys.offer.publicKeyRaw(), testing::fixedKey(0x21).publicKeyRaw());
    // Each line departs from the accepted call above in one respect: message, payload, key, a byte
    // missing, a byte too many, no tag. The last one takes a genuine tag and reads it as another
    // message.
    EXPECT_FALSE(proof.matches(tag, PairingMessage::ReversePull, payload));
    EXPECT_FALSE(proof.matches(tag, PairingMessage::ReverseSource, otherPayload));
    EXPECT_FALSE(otherOffer.matches(tag, PairingMessage::ReverseSource, payload));
    EXPECT_FALSE(proof.matches(tag.left(31), PairingMessage::ReverseSource, payload));
    EXPECT_FALSE(proof.matches(tag + '\0', PairingMessage::ReverseSource, payload));
    EXPECT_FALSE(proof.matches(std::nullopt, PairingMessage::ReverseSource, payload));
    EXPECT_FALSE(proof.matches(proof.token(PairingMessage::Claim), PairingMessage::Decline));
}

TEST(PairingProof, ListenerRepliesReadBackOnlyWhenTheyCheck) {
    const ProofPair keys;
    const auto giving = keys.giving();
    const auto receiving = keys.receiving();
    const auto accepted = receiving.readListenerReply(giving.listenerReply(443));
    ASSERT_TRUE(accepted);
    EXPECT_TRUE(accepted->accepted);
    EXPECT_EQ(accepted->port, 443);
    // A rejection is a valid reply whose `accepted` is false. An empty result means instead that
    // the bytes could not be verified, and a caller must keep the two apart.
    const auto rejected = receiving.readListenerReply(giving.listenerReply(std::nullopt));
    ASSERT_TRUE(rejected);
    EXPECT_FALSE(rejected->accepted);

    QByteArray otherPort = giving.listenerReply(443);
    // Turns port 443 (0x01bb) into 257 (0x0101) and leaves the tag as it was, so the port cannot
    // be altered on its way.
    otherPort[1] = 0x01;
    EXPECT_FALSE(receiving.readListenerReply(otherPort));
    EXPECT_FALSE(receiving.readListenerReply(giving.listenerReply(443).left(33)));
    EXPECT_FALSE(receiving.readListenerReply(giving.listenerReply(443) + '\0'));
}

TEST(PairingProof, ConfirmationFramesCarryExactlyTheirTimestamp) {
    const ProofPair keys;
    const auto proof = keys.giving();
    // Ready has no timestamp, but its frame keeps the full size with eight zero bytes in that
    // place. The tag still depends on the message and on the timestamp the reader expects.
    const QByteArray ready = proof.confirmationFrame(PairingMessage::Ready, std::nullopt);
    ASSERT_EQ(ready.size(), kConfirmationFrameSize);
    EXPECT_EQ(ready.left(8), QByteArray(8, '\0'));
    EXPECT_TRUE(proof.matchesConfirmation(ready, PairingMessage::Ready, std::nullopt));
    EXPECT_FALSE(proof.matchesConfirmation(ready, PairingMessage::Ready, 1.0));
    EXPECT_FALSE(proof.matchesConfirmation(ready.left(39), PairingMessage::Ready, std::nullopt));
    EXPECT_FALSE(proof.matchesConfirmation(ready + '\0', PairingMessage::Ready, std::nullopt));

    // A quarter is exact in binary, so the times can be compared for equality here and `closeAt +
    // 0.25` is certain to be another value.
    const double closeAt = 788000000.25;
    const QByteArray finish = proof.confirmationFrame(PairingMessage::Finish, closeAt);
    const QByteArray finished = proof.confirmationFrame(PairingMessage::Finished, closeAt);
    // Finish and Finished carry the same eight bytes of time; the tags alone tell them apart,
    // which keeps one from being echoed as the other.
    EXPECT_EQ(finish.left(8), finished.left(8));
    EXPECT_NE(finish.mid(8), finished.mid(8));
    EXPECT_TRUE(proof.matchesConfirmation(finished, PairingMessage::Finished, closeAt));
    EXPECT_FALSE(proof.matchesConfirmation(finished, PairingMessage::Finish, closeAt));
    EXPECT_FALSE(proof.matchesConfirmation(finished, PairingMessage::Finished, closeAt + 0.25));
    EXPECT_EQ(proof.finishDate(finish), closeAt);
    // The time is read from a Finish frame and no other, even if the other frame's tag is genuine.
    EXPECT_FALSE(proof.finishDate(finished));
    EXPECT_FALSE(proof.finishDate(finish.left(39)));
}

TEST(PairingProof, FinishFramesWithoutAUsableCloseTimeCarryNone) {
    const auto proof = ProofPair().giving();
    // These frames carry matching tags, as the proof made them itself, so they are turned down for
    // their value: a close time has to be finite and above zero.
    for (const double closeAt : {0.0, -0.0, -5.0, std::numeric_limits<double>::infinity(),
                                 -std::numeric_limits<double>::infinity(), std::nan("")}) {
        EXPECT_FALSE(proof.finishDate(proof.confirmationFrame(PairingMessage::Finish, closeAt))) << closeAt;
    }
}

TEST(PairingProof, PayloadsAreBigEndian) {
    // 1.0 is 3ff0 followed by zeros as an IEEE 754 double, most significant byte first.
    EXPECT_EQ(timestampPayload(1.0), hex("3ff0000000000000"));
    EXPECT_EQ(timestampPayload(std::nullopt), QByteArray(8, '\0'));
    // The port follows the twelve bytes directly, high byte first: 0x1234 becomes 12 34.
    EXPECT_EQ(reverseRequestPayload(hex("000102030405060708090a0b"), 0x1234), hex("000102030405060708090a0b1234"));
}

} // namespace
} // namespace tavrin::pairing
