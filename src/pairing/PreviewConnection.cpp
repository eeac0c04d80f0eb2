/*
 * Streams a held cube's pose from one phone to another over a one-way encrypted connection. The
 * sender opens with a hello, its public key followed by a random session nonce, and both ends
 * derive the same key from it through X25519 and HKDF. Each sample then travels as a fixed-size
 * ChaChaPoly box bound to that nonce and a sequence number, which the two ends count separately
 * and must keep in step. Any failure closes the stream for good: nothing is resent or
 * resynchronised, and the owner hears of it once through `onClose`.
 */
#include "PreviewConnection.h"

#include "ControlConnections.h"
#include "PairingLog.h"
#include "link/protocol/Constants.h"
#include "platform/crypto/ChaChaPoly.h"
#include "platform/crypto/Hkdf.h"
#include "platform/crypto/Random.h"

#include <algorithm>
#include <cmath>

namespace tavrin::pairing {
namespace {

// The highest valid codes, inclusive: a fraction of -2...2 in thousandths gives 0...4000, a width
// up to 2000 in tenths gives 20000, and an angle of -180...180 in tenths gives 3600 plus one,
// since code 0 means no angle.
constexpr std::uint16_t kFractionCodes = 4000;
constexpr std::uint16_t kWidthCodes = 20000;
constexpr std::uint16_t kAngleCodes = 3601;

// High byte first; `code` reads the same order back.
void putCode(QByteArray& bytes, qsizetype at, std::uint16_t code) {
    bytes[at] = static_cast<char>(code >> 8);
    bytes[at + 1] = static_cast<char>(code & 0xFF);
}

std::uint16_t code(const QByteArray& bytes, qsizetype at) {
    // Without the unsigned casts a byte of 0x80 or more could be sign-extended and spoil the
    // combined value.
    return static_cast<std::uint16_t>((static_cast<unsigned char>(bytes[at]) << 8) |
                                      static_cast<unsigned char>(bytes[at + 1]));
}

// The state handler of either end: a failed or cancelled connection closes it, a ready one runs `ready`.
void watchState(link::LinkConnection& connection, const Lifetime& lifetime, bool sending,
                std::function<bool()> closed, std::function<void()> close, std::function<void()> ready) {
    connection.setStateHandler(lifetime.guard([=](link::ConnectionState state, std::optional<net::Error>) {
        // A state that arrives after closing must not restart the exchange or close twice.
        if (closed()) {
            return;
        }
        if (state == link::ConnectionState::Failed || state == link::ConnectionState::Cancelled) {
            close();
        } else if (state == link::ConnectionState::Ready) {
            pairingLog().info("Held cube preview TCP connected (sender: {})", sending);
            ready();
        }
    }));
}

// Whole codes, the fraction dropped: values are already inside their range.
std::uint16_t truncated(double value) {
    // Converting a double outside the target's range is undefined in C++, so callers must clamp
    // first and keep NaN out.
    return static_cast<std::uint16_t>(value);
}

} // namespace

// Either end passes its own private key and the other's public key and gets the same result. None
// when the agreement or the derivation fails.
std::optional<crypto::SymmetricKey> previewSessionKey(const crypto::X25519PrivateKey& local,
                                                      const QByteArray& remote) {
    const auto shared = local.sharedSecret(remote);
    if (!shared) {
        return std::nullopt;
    }
    const auto derived =
        crypto::hkdfSha256(*shared, link::constants::bytes(link::constants::kHeldPreviewSalt), QByteArray(),
                           crypto::SymmetricKey::kSize);
    if (!derived) {
        return std::nullopt;
    }
    return crypto::SymmetricKey::fromRaw(*derived);
}

std::uint8_t previewCoordinate(double value) {
    // Written as a negation so that NaN also ends here, not in `lround`. Within the range the
    // result is rounded: 0.5 gives 127.5 and so 128.
    if (!(value >= 0)) {
        return 0;
    }
    return static_cast<std::uint8_t>(std::lround(std::min(value, 1.0) * 255));
}

// Layout: byte 0 pull, byte 1 height, then two bytes each for fraction, width and angle. Values
// out of range are clamped to codes the decoder accepts. The id is not sent; the receiver uses the
// key from the hello instead.
QByteArray encodePreviewSample(const HeldPreview& sample) {
    QByteArray plain(kPreviewSampleSize, '\0');
    plain[0] = static_cast<char>(previewCoordinate(sample.pull));
    plain[1] = static_cast<char>(sample.pose.height);
    // Shifted by 2 to stay non-negative: 0.5 becomes 2500. NaN fails the comparison and is sent as
    // 0, the lowest fraction.
    putCode(plain, 2, sample.fraction >= -2 ? truncated((std::min(sample.fraction, 2.0) + 2) * 1000) : 0);
    const auto width = sample.width.value_or(-1);
    // Code 0 stands for no width, so a width below 0.1 also arrives as none. 12.34 becomes 123 and
    // is read back as 12.3.
    putCode(plain, 4, width >= 0 ? truncated(std::min(width, 2000.0) * 10) : 0);
    if (sample.angle) {
        const double angle = *sample.angle;
        // The added 1 keeps -180 apart from a missing angle, whose bytes stay 0. 90 becomes 1 +
        // 2700 = 2701.
        putCode(plain, 6, angle >= -180 ? 1 + truncated((std::min(angle, 180.0) + 180) * 10) : 1);
    }
    return plain;
}

std::optional<HeldPreview> decodePreviewSample(const QByteArray& plain, const QByteArray& id) {
    if (plain.size() != kPreviewSampleSize) {
        return std::nullopt;
    }
    const auto fractionCode = code(plain, 2);
    const auto widthCode = code(plain, 4);
    const auto angleCode = code(plain, 6);
    // The encoder cannot produce larger codes, so the whole sample is rejected rather than
    // clamped.
    if (fractionCode > kFractionCodes || widthCode > kWidthCodes || angleCode > kAngleCodes) {
        return std::nullopt;
    }
    const double fraction = fractionCode / 1000.0 - 2;
    HeldPreview sample;
    sample.id = id;
    sample.pull = static_cast<unsigned char>(plain[0]) / 255.0;
    // The pose's second coordinate is not transmitted but rebuilt from the fraction, limited to
    // 0...1: a fraction of -0.5 gives 0 and one of 1.5 gives 255.
    sample.pose = link::TrialEdgePose{static_cast<std::uint8_t>(plain[1]), previewCoordinate(fraction)};
    sample.fraction = fraction;
    if (widthCode != 0) {
        sample.width = widthCode / 10.0;
    }
    if (angleCode != 0) {
        sample.angle = (angleCode - 1) / 10.0 - 180;
    }
    return sample;
}

// The nonce followed by the sequence as eight bytes, high byte first. A box that is replayed,
// reordered or taken from another session then fails to open.
QByteArray previewAssociatedData(const QByteArray& sessionNonce, std::uint64_t sequence) {
    QByteArray data = sessionNonce;
    for (int shift = 56; shift >= 0; shift -= 8) {
        data.append(static_cast<char>((sequence >> shift) & 0xFF));
    }
    return data;
}

// The sending end.

std::unique_ptr<PreviewSender> PreviewSender::open(link::LinkNetwork& network, Scheduler& scheduler,
                                                   const net::Endpoint& route,
                                                   std::shared_ptr<const crypto::X25519PrivateKey> localKey,
                                                   const QByteArray& targetKey) {
    auto key = previewSessionKey(*localKey, targetKey);
    auto nonce = crypto::randomBytes(crypto::kChaChaPolyNonceSize);
    // Checked before any connection is made; the caller gets null when the target key is unusable
    // or no random bytes are available.
    if (!key || !nonce) {
        return nullptr;
    }
    std::unique_ptr<PreviewSender> sender(new PreviewSender(scheduler,
                                                            network.makeConnection(route, plainPeerToPeer()),
                                                            localKey->publicKeyRaw() + *nonce, *key, *nonce));
    sender->start();
    return sender;
}

PreviewSender::PreviewSender(Scheduler& scheduler, std::shared_ptr<link::LinkConnection> connection,
                             QByteArray hello, crypto::SymmetricKey key, QByteArray sessionNonce)
    : scheduler_(scheduler), connection_(std::move(connection)), hello_(std::move(hello)), key_(key),
      sessionNonce_(std::move(sessionNonce)) {}

PreviewSender::~PreviewSender() {
    // Cleared first so that closing from the destructor does not call back into the owner.
    onClose = nullptr;
    close();
}

void PreviewSender::start() {
    watchState(
        *connection_, lifetime_, true, [this] { return closed_; }, [this] { close(); },
        [this] {
            readyLimit_.cancel();
            connection_->send(hello_, lifetime_.guard([this](std::optional<net::Error> error) {
                if (error) {
                    close();
                }
            }));
            // Set after the hello is queued, because the receiver takes the first bytes as the
            // hello. A sample handed over before this point waits in `pending_`.
            ready_ = true;
            scheduleSample();
            // The receiver never writes: whatever ends this read means it went away.
            connection_->receive(
                1, lifetime_.guard([this](const QByteArray&, std::optional<net::Error>) { close(); }));
        });
    // Closes a connection that never becomes ready.
    readyLimit_ = scheduler_.after(kReadyLimit, lifetime_.guard([this] { close(); }));
    connection_->start();
}

// Replaces any sample still waiting, so a slow connection skips old poses instead of queueing
// them.
void PreviewSender::send(const HeldPreview& sample) {
    pending_ = sample;
    scheduleSample();
}

void PreviewSender::scheduleSample() {
    // A sample equal to the last one sent uses up neither a sequence number nor a pause, so the
    // next real change goes out at once.
    if (!ready_ || closed_ || pause_.isScheduled() || !pending_ || pending_ == previous_) {
        return;
    }
    const auto box = crypto::sealBox(key_, encodePreviewSample(*pending_),
                                     previewAssociatedData(sessionNonce_, sequence_));
    ++sequence_;
    if (!box) {
        close();
        return;
    }
    previous_ = pending_;
    connection_->send(*box, lifetime_.guard([this](std::optional<net::Error> error) {
        if (error) {
            close();
        }
    }));
    // Changes made meanwhile go out when the pause ends, the newest only.
    pause_ = scheduler_.after(kPacing, lifetime_.guard([this] {
        // Must be cleared before the call, which returns early while a pause is scheduled.
        pause_ = {};
        scheduleSample();
    }));
}

void PreviewSender::close() {
    if (closed_) {
        return;
    }
    closed_ = true;
    readyLimit_.cancel();
    pause_.cancel();
    // Removed before cancelling, so the cancellation does not come back as a state change.
    connection_->setStateHandler(nullptr);
    connection_->cancel();
    // Moved to a local so that it runs once, and called last so that no member is touched after
    // the owner has reacted.
    if (auto closing = std::move(onClose)) {
        onClose = nullptr;
        closing();
    }
}

// The receiving end.

PreviewReceiver::PreviewReceiver(std::shared_ptr<link::LinkConnection> connection,
                                 std::shared_ptr<const crypto::X25519PrivateKey> presenceKey)
    : connection_(std::move(connection)), presenceKey_(std::move(presenceKey)) {}

PreviewReceiver::~PreviewReceiver() {
    onClose = nullptr;
    close();
}

void PreviewReceiver::start() {
    watchState(
        *connection_, lifetime_, false, [this] { return closed_; }, [this] { close(); },
        [this] {
            connection_->receive(kPreviewHelloSize, lifetime_.guard([this](const QByteArray& hello,
                                                                           std::optional<net::Error> error) {
                if (closed_) {
                    return;
                }
                const QByteArray remote = hello.left(crypto::kX25519KeySize);
                const auto key = error ? std::nullopt : previewSessionKey(*presenceKey_, remote);
                // A short hello yields a truncated key or nonce, so the size is checked before
                // either is put to use.
                if (!key || hello.size() != kPreviewHelloSize) {
                    close();
                    return;
                }
                sessionNonce_ = hello.mid(crypto::kX25519KeySize);
                receiveSample(*key, remote);
            }));
        });
    connection_->start();
}

// Reads one box and then asks for the next, so boxes are opened in the order they were sealed.
// `id` is the sender's public key and marks every sample of this stream.
void PreviewReceiver::receiveSample(const crypto::SymmetricKey& key, const QByteArray& id) {
    connection_->receive(kPreviewBoxSize, lifetime_.guard([this, key, id](const QByteArray& box,
                                                                          std::optional<net::Error> error) {
        if (closed_) {
            return;
        }
        const QByteArray associated = previewAssociatedData(sessionNonce_, sequence_);
        // Advances once per box, as the sender does; a single skipped step would make all later
        // boxes fail to open.
        ++sequence_;
        const auto plain =
            error || box.size() != kPreviewBoxSize ? std::nullopt : crypto::openBox(key, box, associated);
        const auto sample = plain ? decodePreviewSample(*plain, id) : std::nullopt;
        if (!sample) {
            close();
            return;
        }
        if (onSample) {
            onSample(*sample);
        }
        // The sample handler may have closed the receiver, and then no further read is started.
        if (!closed_) {
            receiveSample(key, id);
        }
    }));
}

void PreviewReceiver::close() {
    if (closed_) {
        return;
    }
    closed_ = true;
    connection_->setStateHandler(nullptr);
    connection_->cancel();
    onSample = nullptr;
    if (auto closing = std::move(onClose)) {
        onClose = nullptr;
        closing();
    }
}

std::unique_ptr<PreviewStream>
NetPreviewStreams::open(const net::Endpoint& route, std::shared_ptr<const crypto::X25519PrivateKey> localKey,
                        const QByteArray& targetKey) {
    return PreviewSender::open(network_, scheduler_, route, std::move(localKey), targetKey);
}

// Unlike `open`, which starts its sender, this returns a receiver that is not yet reading, which
// leaves the caller time to set its handlers before `start`.
std::unique_ptr<IncomingPreviewStream>
NetPreviewStreams::receive(std::shared_ptr<link::LinkConnection> connection,
                           std::shared_ptr<const crypto::X25519PrivateKey> presenceKey) {
    return std::make_unique<PreviewReceiver>(std::move(connection), std::move(presenceKey));
}

} // namespace tavrin::pairing
