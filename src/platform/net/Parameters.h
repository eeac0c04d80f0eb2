#pragma once

#include <QByteArray>
#include <cstdint>
#include <optional>
#include <vector>

namespace tavrin::net {

// IANA numbers of the TLS 1.2 cipher suites this layer negotiates.
namespace cipher_suite {
inline constexpr std::uint16_t kPskWithAes128GcmSha256 = 0x00A8;
inline constexpr std::uint16_t kEcdhePskWithChaCha20Poly1305Sha256 = 0xCCAC;
} // namespace cipher_suite

// TLS 1.2 authenticated by a pre-shared key only: no certificates, no session resumption.
struct TlsOptions {
    // The one suite offered (client) or accepted (server), by IANA number.
    std::uint16_t cipherSuite = 0;
    // Secret: never logged.
    QByteArray presharedKey;
    // Sent by the client; the server accepts exactly this identity and refuses any other.
    QByteArray pskIdentity;
    // Client: offered in this order. Server: its preference order; it picks the first of its own entries
    // that the client offered, and with nothing in common the handshake completes without a protocol.
    std::vector<QByteArray> applicationProtocols;
};

// How a connection or listener talks: plain TCP, or TLS over TCP. Build a fresh one per connection or
// listener.
class Parameters {
public:
    static Parameters tcp();
    // None when the suite is not one of cipher_suite's, the key or identity is empty or too long, the
    // identity contains a NUL byte, or a protocol name is empty or longer than 255 bytes (or the list is
    // longer than TLS can carry).
    static std::optional<Parameters> tls(TlsOptions options);

    // Empty for plain TCP.
    const std::optional<TlsOptions>& tlsOptions() const { return tls_; }

    bool noDelay() const { return noDelay_; }
    void setNoDelay(bool on) { noDelay_ = on; }

    // Accepted for the callers' sake and otherwise ignored: this platform has no separate peer-to-peer
    // interfaces, every interface is used.
    bool includesPeerToPeer() const { return peerToPeer_; }
    void setIncludePeerToPeer(bool on) { peerToPeer_ = on; }

private:
    Parameters() = default;

    std::optional<TlsOptions> tls_;
    bool noDelay_ = false;
    bool peerToPeer_ = false;
};

// What a TLS handshake settled on.
struct TlsMetadata {
    std::uint16_t cipherSuite = 0;
    // Empty when the peers had no protocol in common, or none was offered.
    std::optional<QByteArray> applicationProtocol;

    bool operator==(const TlsMetadata&) const = default;
};

} // namespace tavrin::net
