#pragma once

#include "link/connection/LinkNetwork.h"
#include "pairing/PreviewStreams.h"
#include "platform/crypto/SymmetricKey.h"
#include "platform/runtime/Lifetime.h"
#include "platform/runtime/Scheduler.h"

#include <QByteArray>
#include <cstdint>
#include <memory>
#include <optional>

// The held-cube preview stream between two phones. The sender opens a plain TCP connection to the other
// phone's presence listener and says hello in the clear (its preview public key and a 12-byte session
// nonce, 44 bytes); then every sample is a 36-byte ChaCha20-Poly1305 box of 8 plain bytes whose associated
// data is the session nonce and the sample's sequence number, so a sample altered, reordered or played
// again does not open. The receiver never writes.
namespace tavrin::pairing {

inline constexpr qsizetype kPreviewHelloSize = 32 + 12;
inline constexpr qsizetype kPreviewSampleSize = 8;
inline constexpr qsizetype kPreviewBoxSize = 12 + kPreviewSampleSize + 16;

// X25519 of the two keys, then HKDF-SHA256 with the preview's salt; none when `remote` is no usable key.
std::optional<crypto::SymmetricKey> previewSessionKey(const crypto::X25519PrivateKey& local,
                                                      const QByteArray& remote);

// One byte of a 0...1 value: halves away from zero, negative or NaN is 0.
std::uint8_t previewCoordinate(double value);

// The 8 plain bytes of a sample, and back; reading refuses codes out of range.
QByteArray encodePreviewSample(const HeldPreview& sample);
std::optional<HeldPreview> decodePreviewSample(const QByteArray& plain, const QByteArray& id);

// The associated data of the sample numbered `sequence`.
QByteArray previewAssociatedData(const QByteArray& sessionNonce, std::uint64_t sequence);

// The sending end: sends the newest sample at most once every 0.033 s, and nothing while it does not
// change. Closes when the connection is not ready within 1.3 s, fails, or the receiver sends anything.
class PreviewSender final : public PreviewStream {
public:
    static constexpr double kReadyLimit = 1.3;
    static constexpr double kPacing = 0.033;

    // Nothing when `targetKey` is not a usable key. The connection starts at once.
    static std::unique_ptr<PreviewSender> open(link::LinkNetwork& network, Scheduler& scheduler,
                                               const net::Endpoint& route,
                                               std::shared_ptr<const crypto::X25519PrivateKey> localKey,
                                               const QByteArray& targetKey);
    ~PreviewSender() override;

    void send(const HeldPreview& sample) override;
    void close() override;

private:
    PreviewSender(Scheduler& scheduler, std::shared_ptr<link::LinkConnection> connection, QByteArray hello,
                  crypto::SymmetricKey key, QByteArray sessionNonce);
    void start();
    void scheduleSample();

    Scheduler& scheduler_;
    std::shared_ptr<link::LinkConnection> connection_;
    QByteArray hello_;
    crypto::SymmetricKey key_;
    QByteArray sessionNonce_;
    std::optional<HeldPreview> pending_;
    std::optional<HeldPreview> previous_;
    std::uint64_t sequence_ = 0;
    ScheduledWork pause_;
    ScheduledWork readyLimit_;
    bool ready_ = false;
    bool closed_ = false;
    Lifetime lifetime_;
};

// The receiving end on a connection the presence listener took: reads the hello, then one sample after
// another; anything that does not open or check closes it.
class PreviewReceiver final : public IncomingPreviewStream {
public:
    PreviewReceiver(std::shared_ptr<link::LinkConnection> connection,
                    std::shared_ptr<const crypto::X25519PrivateKey> presenceKey);
    ~PreviewReceiver() override;

    void start() override;
    void close() override;

private:
    void receiveSample(const crypto::SymmetricKey& key, const QByteArray& id);

    std::shared_ptr<link::LinkConnection> connection_;
    std::shared_ptr<const crypto::X25519PrivateKey> presenceKey_;
    QByteArray sessionNonce_;
    std::uint64_t sequence_ = 0;
    bool closed_ = false;
    Lifetime lifetime_;
};

// Preview streams over the network.
class NetPreviewStreams final : public PreviewStreams {
public:
    NetPreviewStreams(link::LinkNetwork& network, Scheduler& scheduler)
        : network_(network), scheduler_(scheduler) {}

    std::unique_ptr<PreviewStream> open(const net::Endpoint& route,
                                        std::shared_ptr<const crypto::X25519PrivateKey> localKey,
                                        const QByteArray& targetKey) override;
    std::unique_ptr<IncomingPreviewStream>
    receive(std::shared_ptr<link::LinkConnection> connection,
            std::shared_ptr<const crypto::X25519PrivateKey> presenceKey) override;

private:
    link::LinkNetwork& network_;
    Scheduler& scheduler_;
};

} // namespace tavrin::pairing
