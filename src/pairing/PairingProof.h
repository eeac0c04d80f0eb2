#pragma once

#include "platform/crypto/SymmetricKey.h"
#include "platform/crypto/X25519PrivateKey.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>

namespace tavrin::pairing {

// The tagged control messages two phones exchange while they hand the cube over. Their names are part of
// every tag, so they must never change.
enum class PairingMessage {
    Claim,
    Decline,
    Acknowledgment,
    Pull,
    PullAcknowledgment,
    ConfirmedPull,
    Ready,
    Finish,
    Finished,
    Rejected,
    ReverseRequest,
    ReverseSource,
    ReversePull,
    ReversePullAcknowledgment,
};

QByteArray messageName(PairingMessage message);

// Lengths of what travels on the wire. The messages carry no type or length prefix: the reader knows
// which may come next and tells them apart by their length and tag.
inline constexpr qsizetype kTagSize = 32;
inline constexpr qsizetype kListenerReplySize = 34;
inline constexpr qsizetype kTimestampSize = 8;
inline constexpr qsizetype kConfirmationFrameSize = kTimestampSize + kTagSize;
inline constexpr qsizetype kReverseNonceSize = 12;
inline constexpr qsizetype kReverseRequestSize = kReverseNonceSize + kTagSize;
// What the offer's listener sends first on every connection it takes: fresh random bytes that every tag
// on that connection is bound to, so that a tag seen on one connection checks on no other.
inline constexpr qsizetype kChallengeSize = 16;

// What both phones derive from one offer: the pairing code of the phone-peer link and the key that tags
// every control message of that hand-over.
class PairingProof {
public:
    // From one phone's private key and the other phone's raw public key; `offerKey` and `targetKey` are
    // the raw public keys of the offer and of the phone it is aimed at. No proof when the remote key is
    // not a usable key.
    static std::optional<PairingProof> derive(const crypto::X25519PrivateKey& local, const QByteArray& remoteKey,
                                              const QByteArray& offerKey, const QByteArray& targetKey);

    // 32 lowercase hexadecimal characters.
    const QString& secret() const { return secret_; }

    // The same proof with every tag bound to `binding` (appended to each payload), so that a tag made
    // for one connection checks on no other.
    PairingProof boundTo(const QByteArray& binding) const;

    QByteArray token(PairingMessage message, const QByteArray& payload = {}) const;
    // Constant time; a tag of any length but 32 bytes never matches.
    bool matches(const std::optional<QByteArray>& tag, PairingMessage message, const QByteArray& payload = {}) const;

    // The port high byte first and the tag of `acknowledgment` over it, or, without a port, two zero bytes
    // and the tag of `rejected`.
    QByteArray listenerReply(std::optional<std::uint16_t> port) const;
    // Reads a listener reply: the port it gives, or nothing for a rejection or a reply that does not check.
    struct ListenerReply {
        bool accepted = false;
        std::uint16_t port = 0;
    };
    std::optional<ListenerReply> readListenerReply(const QByteArray& reply) const;

    // The 40-byte frame of `ready`, `finish` or `finished`: the timestamp of `closeAt` and its tag.
    QByteArray confirmationFrame(PairingMessage message, std::optional<double> closeAt) const;
    bool matchesConfirmation(const QByteArray& frame, PairingMessage message, std::optional<double> closeAt) const;
    // The close time of a valid `finish` frame, when finite and after the reference date.
    std::optional<double> finishDate(const QByteArray& frame) const;

    // The 44 request bytes of a reverse pull: the nonce and the tag over the nonce and the port.
    QByteArray reverseRequest(const QByteArray& nonce, std::uint16_t port) const;

private:
    PairingProof(QString secret, crypto::SymmetricKey key) : secret_(std::move(secret)), key_(key) {}

    QString secret_;
    crypto::SymmetricKey key_;
    QByteArray binding_;
};

// Seconds since 2001-01-01 UTC as a big-endian binary64; no date gives eight zero bytes.
QByteArray timestampPayload(std::optional<double> secondsSinceReferenceDate);

// The nonce followed by the port, high byte first.
QByteArray reverseRequestPayload(const QByteArray& nonce, std::uint16_t port);

} // namespace tavrin::pairing
