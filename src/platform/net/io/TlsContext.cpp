/*
 * Builds the OpenSSL context for TLS 1.2 with a pre-shared key and answers the callbacks OpenSSL
 * makes during a handshake. create() turns the options into settings and installs the callbacks
 * for one role: a client supplies its identity, key and protocol list, a server checks the
 * identity and picks a protocol. The PSK and ALPN callbacks run later, for each connection, and
 * reach the options through raw pointers stored at setup, so the TlsContext must outlive the
 * handshakes that use it.
 */
#include "platform/net/io/TlsContext.h"

#include <cstring>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <optional>

namespace tavrin::net::io {

namespace {

// Gives the name OpenSSL's cipher list expects. create() turns nullopt into an error, so a new
// suite needs its case here first.
std::optional<const char*> openSslCipherName(std::uint16_t suite) {
    switch (suite) {
    case cipher_suite::kPskWithAes128GcmSha256:
        return "PSK-AES128-GCM-SHA256";
    case cipher_suite::kEcdhePskWithChaCha20Poly1305Sha256:
        return "ECDHE-PSK-CHACHA20-POLY1305";
    default:
        return std::nullopt;
    }
}

// The ALPN wire form: each name preceded by its length byte.
QByteArray protocolList(const std::vector<QByteArray>& protocols) {
    // "h2" and "x1" become 2 'h' '2' 2 'x' '1'. With no names the result is empty, and create()
    // then sets no ALPN list.
    QByteArray wire;
    for (const QByteArray& protocol : protocols) {
        wire.append(static_cast<char>(protocol.size()));
        wire.append(protocol);
    }
    return wire;
}

// The entry of an ALPN wire list equal to `protocol`, or null.
const unsigned char* findOffered(const unsigned char* list, unsigned int length, const QByteArray& protocol) {
    unsigned int at = 0;
    while (at < length) {
        const unsigned int size = list[at];
        // An entry that claims more bytes than remain ends the search before memcmp could read
        // past the list. With length 3, a first size of 2 gives 0 + 1 + 2 = 3 and is compared; a
        // size of 3 gives 4 and is refused.
        if (at + 1 + size > length) {
            return nullptr;
        }
        if (size == static_cast<unsigned int>(protocol.size()) &&
            std::memcmp(list + at + 1, protocol.constData(), size) == 0) {
            return list + at + 1;
        }
        at += 1 + size;
    }
    return nullptr;
}

} // namespace

Error tlsErrorFromQueue() {
    // Peeking takes the oldest error and leaves it queued, so callers clear the queue before the
    // OpenSSL calls they report on.
    const unsigned long code = ERR_peek_error();
    return {Error::Domain::Tls, code == 0 ? SSL_R_UNINITIALIZED : ERR_GET_REASON(code)};
}

std::variant<std::shared_ptr<const TlsContext>, Error> TlsContext::create(const TlsOptions& options,
                                                                          TlsRole role) {
    const auto cipher = openSslCipherName(options.cipherSuite);
    if (!cipher) {
        return Error{Error::Domain::Tls, SSL_R_NO_CIPHERS_AVAILABLE};
    }
    ERR_clear_error();
    std::shared_ptr<TlsContext> context(new TlsContext(options, role));
    SSL_CTX* ctx = context->context_;
    if (ctx == nullptr) {
        return tlsErrorFromQueue();
    }
    // of() reads this pointer back in the PSK callbacks. Moving the shared_ptr on return does not
    // move the object, so the address holds.
    SSL_CTX_set_app_data(ctx, context.get());
    // With no tickets and, below, no session cache, sessions are not resumed and each connection
    // proves the key anew.
    SSL_CTX_set_options(ctx, SSL_OP_NO_TICKET | SSL_OP_NO_RENEGOTIATION | SSL_OP_NO_COMPRESSION);
    SSL_CTX_set_session_cache_mode(ctx, SSL_SESS_CACHE_OFF);
    SSL_CTX_set_verify(ctx, SSL_VERIFY_NONE, nullptr);
    // Lets one socket read take in several records, which TlsSession's larger stream buffer relies
    // on.
    SSL_CTX_set_read_ahead(ctx, 1);
    // Equal bounds pin the version; the cipher list set here does not govern TLS 1.3 suites.
    const bool configured = SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION) == 1 &&
                            SSL_CTX_set_max_proto_version(ctx, TLS1_2_VERSION) == 1 &&
                            SSL_CTX_set_cipher_list(ctx, *cipher) == 1;
    if (!configured) {
        return tlsErrorFromQueue();
    }
    if (role == TlsRole::Client) {
        SSL_CTX_set_psk_client_callback(ctx, &TlsContext::clientPsk);
        const QByteArray wire = protocolList(options.applicationProtocols);
        // Unlike most of OpenSSL, 0 means success here.
        if (!wire.isEmpty() &&
            SSL_CTX_set_alpn_protos(ctx, reinterpret_cast<const unsigned char*>(wire.constData()),
                                    static_cast<unsigned int>(wire.size())) != 0) {
            return tlsErrorFromQueue();
        }
    } else {
        SSL_CTX_set_psk_server_callback(ctx, &TlsContext::serverPsk);
        SSL_CTX_set_alpn_select_cb(ctx, &TlsContext::selectProtocol, context.get());
    }
    return std::shared_ptr<const TlsContext>(std::move(context));
}

TlsContext::TlsContext(TlsOptions options, TlsRole role)
    : options_(std::move(options)), role_(role),
      context_(SSL_CTX_new(role == TlsRole::Client ? TLS_client_method() : TLS_server_method())) {}

TlsContext::~TlsContext() {
    SSL_CTX_free(context_);
}

const TlsContext& TlsContext::of(SSL* ssl) {
    return *static_cast<const TlsContext*>(SSL_CTX_get_app_data(SSL_get_SSL_CTX(ssl)));
}

unsigned int TlsContext::clientPsk(SSL* ssl, const char*, char* identity, unsigned int maxIdentityLength,
                                   unsigned char* psk, unsigned int maxPskLength) {
    const TlsOptions& options = of(ssl).options_;
    const auto identityLength = static_cast<unsigned int>(options.pskIdentity.size());
    const auto keyLength = static_cast<unsigned int>(options.presharedKey.size());
    // The extra byte is for the terminating NUL: a 16-byte identity needs room for 17. Returning 0
    // supplies no key and fails the handshake.
    if (identityLength + 1 > maxIdentityLength || keyLength > maxPskLength) {
        return 0;
    }
    std::memcpy(identity, options.pskIdentity.constData(), identityLength);
    identity[identityLength] = '\0';
    std::memcpy(psk, options.presharedKey.constData(), keyLength);
    return keyLength;
}

unsigned int TlsContext::serverPsk(SSL* ssl, const char* identity, unsigned char* psk,
                                   unsigned int maxPskLength) {
    const TlsOptions& options = of(ssl).options_;
    const auto keyLength = static_cast<unsigned int>(options.presharedKey.size());
    // Returning 0 makes OpenSSL refuse the identity with an unknown_psk_identity alert.
    if (identity == nullptr || options.pskIdentity != QByteArray(identity) || keyLength > maxPskLength) {
        return 0;
    }
    std::memcpy(psk, options.presharedKey.constData(), keyLength);
    return keyLength;
}

int TlsContext::selectProtocol(SSL*, const unsigned char** out, unsigned char* outLength,
                               const unsigned char* offered, unsigned int offeredLength, void* self) {
    const TlsOptions& options = static_cast<const TlsContext*>(self)->options_;
    // The outer loop runs over the server's own list, so its order wins: with a, b here and b, a
    // offered, a is chosen.
    for (const QByteArray& preferred : options.applicationProtocols) {
        // The answer points into the client's list, which outlives this handshake step.
        if (const unsigned char* found = findOffered(offered, offeredLength, preferred)) {
            *out = found;
            *outLength = static_cast<unsigned char>(preferred.size());
            return SSL_TLSEXT_ERR_OK;
        }
    }
    // No acknowledgement: the handshake goes on without a protocol.
    return SSL_TLSEXT_ERR_NOACK;
}

} // namespace tavrin::net::io
