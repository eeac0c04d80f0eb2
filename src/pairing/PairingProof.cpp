/*
 * Derives what two phones share for one hand-over and uses it to make and check their control
 * messages. `derive` runs a key agreement and splits the expanded result into the pairing code and
 * a tagging key. The message builders and readers all go through `token` and `matches`, so both
 * phones must agree on message name, payload and binding, byte for byte. The readers check length
 * and tag before they return a value from a message.
 */
#include "PairingProof.h"

#include "link/protocol/Constants.h"
#include "platform/crypto/Hash.h"
#include "platform/crypto/Hkdf.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace tavrin::pairing {
namespace {

// Written out as hexadecimal, 16 bytes give the 32 characters of `secret()`.
constexpr qsizetype kSecretBytes = 16;

QByteArray keyBytes(const crypto::SymmetricKey& key) {
    return QByteArray(reinterpret_cast<const char*>(key.bytes().data()), crypto::SymmetricKey::kSize);
}

// Port 8080 is 0x1F90 and becomes the bytes 1F 90.
QByteArray portBytes(std::uint16_t port) {
    QByteArray bytes(2, '\0');
    bytes[0] = static_cast<char>(port >> 8);
    bytes[1] = static_cast<char>(port & 0xFF);
    return bytes;
}

double readTimestamp(const QByteArray& bytes) {
    std::uint64_t bits = 0;
    for (qsizetype i = 0; i < kTimestampSize; ++i) {
        // The cast to unsigned matters: a byte from 0x80 up held in a signed char would extend its
        // sign and overwrite the bits already gathered.
        bits = (bits << 8) | static_cast<unsigned char>(bytes[i]);
    }
    return std::bit_cast<double>(bits);
}

} // namespace

QByteArray messageName(PairingMessage message) {
    switch (message) {
    case PairingMessage::Claim: return QByteArrayLiteral("claim");
    case PairingMessage::Decline: return QByteArrayLiteral("decline");
    case PairingMessage::Acknowledgment: return QByteArrayLiteral("acknowledgment");
    case PairingMessage::Pull: return QByteArrayLiteral("pull");
    case PairingMessage::PullAcknowledgment: return QByteArrayLiteral("pullAcknowledgment");
    case PairingMessage::ConfirmedPull: return QByteArrayLiteral("confirmedPull");
    case PairingMessage::Ready: return QByteArrayLiteral("ready");
    case PairingMessage::Finish: return QByteArrayLiteral("finish");
    case PairingMessage::Finished: return QByteArrayLiteral("finished");
    case PairingMessage::Rejected: return QByteArrayLiteral("rejected");
    case PairingMessage::ReverseRequest: return QByteArrayLiteral("reverseRequest");
    case PairingMessage::ReverseSource: return QByteArrayLiteral("reverseSource");
    case PairingMessage::ReversePull: return QByteArrayLiteral("reversePull");
    case PairingMessage::ReversePullAcknowledgment: return QByteArrayLiteral("reversePullAcknowledgment");
    }
    return {};
}

std::optional<PairingProof> PairingProof::derive(const crypto::X25519PrivateKey& local, const QByteArray& remoteKey,
                                                 const QByteArray& offerKey, const QByteArray& targetKey) {
    // The two keys are joined without a separator below, so their fixed length is what keeps the
    // boundary between them certain.
    if (offerKey.size() != crypto::kX25519KeySize || targetKey.size() != crypto::kX25519KeySize) {
        return std::nullopt;
    }
    const auto shared = local.sharedSecret(remoteKey);
    if (!shared) {
        return std::nullopt;
    }
    // Both phones must pass the offer's key first and the target's second; swapped, they would get
    // a different code and key. The output is cut in two: the first 16 bytes become the code, the
    // rest the tagging key.
    const auto derived = crypto::hkdfSha256(*shared, link::constants::bytes(link::constants::kPhonePairingSalt),
                                            offerKey + targetKey, kSecretBytes + crypto::SymmetricKey::kSize);
    if (!derived) {
        return std::nullopt;
    }
    const auto key = crypto::SymmetricKey::fromRaw(derived->mid(kSecretBytes));
    if (!key) {
        return std::nullopt;
    }
    return PairingProof(QString::fromLatin1(derived->left(kSecretBytes).toHex()), *key);
}

PairingProof PairingProof::boundTo(const QByteArray& binding) const {
    PairingProof bound = *this;
    // Replaces an earlier binding instead of adding to it, and leaves the original proof as it
    // was.
    bound.binding_ = binding;
    return bound;
}

QByteArray PairingProof::token(PairingMessage message, const QByteArray& payload) const {
    // The order of name, payload and binding is part of the protocol. Without a binding the last
    // part is empty.
    return crypto::hmacSha256(keyBytes(key_), messageName(message) + payload + binding_);
}

bool PairingProof::matches(const std::optional<QByteArray>& tag, PairingMessage message,
                           const QByteArray& payload) const {
    if (!tag || tag->size() != kTagSize) {
        return false;
    }
    return crypto::constantTimeEqual(*tag, token(message, payload));
}

QByteArray PairingProof::listenerReply(std::optional<std::uint16_t> port) const {
    const QByteArray head = portBytes(port.value_or(0));
    return head + token(port ? PairingMessage::Acknowledgment : PairingMessage::Rejected, head);
}

// A valid rejection returns a reply with `accepted` false; nullopt means that the length or the
// tag was wrong. Callers must tell the two apart.
std::optional<PairingProof::ListenerReply> PairingProof::readListenerReply(const QByteArray& reply) const {
    if (reply.size() != kListenerReplySize) {
        return std::nullopt;
    }
    const QByteArray head = reply.left(2);
    const QByteArray tag = reply.mid(2);
    if (matches(tag, PairingMessage::Acknowledgment, head)) {
        const auto port = static_cast<std::uint16_t>((static_cast<unsigned char>(head[0]) << 8) |
                                                     static_cast<unsigned char>(head[1]));
        return ListenerReply{true, port};
    }
    if (head == QByteArray(2, '\0') && matches(tag, PairingMessage::Rejected, head)) {
        return ListenerReply{false, 0};
    }
    return std::nullopt;
}

QByteArray PairingProof::confirmationFrame(PairingMessage message, std::optional<double> closeAt) const {
    const QByteArray stamp = timestampPayload(closeAt);
    return stamp + token(message, stamp);
}

// The stamp is compared as bytes, so `closeAt` must be the very same double, not one that is
// merely close. No date and 0.0 give the same stamp.
bool PairingProof::matchesConfirmation(const QByteArray& frame, PairingMessage message,
                                       std::optional<double> closeAt) const {
    if (frame.size() != kConfirmationFrameSize) {
        return false;
    }
    const QByteArray stamp = frame.left(kTimestampSize);
    // The comparison of the stamp needs no constant time: the stamp is no secret.
    return stamp == timestampPayload(closeAt) && matches(frame.mid(kTimestampSize), message, stamp);
}

std::optional<double> PairingProof::finishDate(const QByteArray& frame) const {
    if (frame.size() != kConfirmationFrameSize) {
        return std::nullopt;
    }
    const QByteArray stamp = frame.left(kTimestampSize);
    if (!matches(frame.mid(kTimestampSize), PairingMessage::Finish, stamp)) {
        return std::nullopt;
    }
    const double seconds = readTimestamp(stamp);
    // Zero is also the stamp for no date, so it cannot count as a close time; negative, infinite
    // and NaN values are refused with it.
    if (!std::isfinite(seconds) || seconds <= 0) {
        return std::nullopt;
    }
    return seconds;
}

// The port enters the tag but not the bytes sent, so the reader must learn it elsewhere to check
// the request. The nonce's 12 bytes and the tag's 32 make 44.
QByteArray PairingProof::reverseRequest(const QByteArray& nonce, std::uint16_t port) const {
    return nonce + token(PairingMessage::ReverseRequest, reverseRequestPayload(nonce, port));
}

QByteArray timestampPayload(std::optional<double> secondsSinceReferenceDate) {
    const auto bits = std::bit_cast<std::uint64_t>(secondsSinceReferenceDate.value_or(0.0));
    QByteArray bytes(kTimestampSize, '\0');
    for (qsizetype i = 0; i < kTimestampSize; ++i) {
        // The first byte takes the highest bits, shifted down by 56: 1.0 is 0x3FF0000000000000 and
        // starts 3F F0. `readTimestamp` depends on this order.
        bytes[i] = static_cast<char>((bits >> (8 * (kTimestampSize - 1 - i))) & 0xFF);
    }
    return bytes;
}

QByteArray reverseRequestPayload(const QByteArray& nonce, std::uint16_t port) {
    return nonce + portBytes(port);
}

} // namespace tavrin::pairing
