/*
 * Builds the settings of a connection or listener. TLS options are checked as a whole before they
 * are stored, so a Parameters object that has them has passed every check here, and a caller with
 * bad options gets none back.
 */
#include "platform/net/Parameters.h"

#include <utility>

namespace tavrin::net {

namespace {

// OpenSSL's limits for the PSK callbacks.
constexpr qsizetype kMaxKeyLength = 512;
constexpr qsizetype kMaxIdentityLength = 128;
// ALPN puts a one-byte length before each name and a two-byte length before the whole list.
constexpr qsizetype kMaxProtocolLength = 255;
constexpr qsizetype kMaxProtocolListLength = 0xFFFF;

bool isSupportedSuite(std::uint16_t suite) {
    return suite == cipher_suite::kPskWithAes128GcmSha256 ||
           suite == cipher_suite::kEcdhePskWithChaCha20Poly1305Sha256;
}

bool isValid(const TlsOptions& options) {
    if (!isSupportedSuite(options.cipherSuite)) {
        return false;
    }
    if (options.presharedKey.isEmpty() || options.presharedKey.size() > kMaxKeyLength) {
        return false;
    }
    // The identity crosses OpenSSL as a C string.
    if (options.pskIdentity.isEmpty() || options.pskIdentity.size() > kMaxIdentityLength ||
        options.pskIdentity.contains('\0')) {
        return false;
    }
    // Counts the list as it is sent, with a length byte per name: "h2" and "http/1.1" make 3 + 9 =
    // 12. An empty list counts 0 and is valid.
    qsizetype listLength = 0;
    for (const QByteArray& protocol : options.applicationProtocols) {
        if (protocol.isEmpty() || protocol.size() > kMaxProtocolLength) {
            return false;
        }
        listLength += 1 + protocol.size();
    }
    return listLength <= kMaxProtocolListLength;
}

} // namespace

Parameters Parameters::tcp() {
    return Parameters();
}

std::optional<Parameters> Parameters::tls(TlsOptions options) {
    if (!isValid(options)) {
        return std::nullopt;
    }
    Parameters parameters;
    parameters.tls_ = std::move(options);
    return parameters;
}

} // namespace tavrin::net
