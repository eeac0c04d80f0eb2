#pragma once

#include "platform/net/Error.h"
#include "platform/net/Parameters.h"

#include <memory>
#include <openssl/types.h>
#include <variant>

namespace tavrin::net::io {

enum class TlsRole { Client, Server };

// The OpenSSL context of one side of one set of TLS options: TLS 1.2 only, the one PSK suite, the PSK
// callbacks and ALPN. Immutable once made, so a listener's connections share it.
class TlsContext {
public:
    static std::variant<std::shared_ptr<const TlsContext>, Error> create(const TlsOptions& options,
                                                                         TlsRole role);
    ~TlsContext();
    TlsContext(const TlsContext&) = delete;
    TlsContext& operator=(const TlsContext&) = delete;

    SSL_CTX* handle() const { return context_; }
    TlsRole role() const { return role_; }

private:
    TlsContext(TlsOptions options, TlsRole role);

    static unsigned int clientPsk(SSL* ssl, const char* hint, char* identity, unsigned int maxIdentityLength,
                                  unsigned char* psk, unsigned int maxPskLength);
    static unsigned int serverPsk(SSL* ssl, const char* identity, unsigned char* psk,
                                  unsigned int maxPskLength);
    static int selectProtocol(SSL* ssl, const unsigned char** out, unsigned char* outLength,
                              const unsigned char* offered, unsigned int offeredLength, void* self);
    static const TlsContext& of(SSL* ssl);

    TlsOptions options_;
    TlsRole role_;
    SSL_CTX* context_ = nullptr;
};

// The OpenSSL error to report when there is no alert: the reason of the first queued error.
Error tlsErrorFromQueue();

} // namespace tavrin::net::io
