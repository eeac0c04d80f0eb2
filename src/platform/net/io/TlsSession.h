#pragma once

#include "platform/net/Error.h"
#include "platform/net/Parameters.h"
#include "platform/net/io/TlsContext.h"

#include <cstddef>
#include <memory>
#include <openssl/types.h>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tavrin::net::io {

// One TLS session over in-memory buffers; it does no I/O. Its owner puts the ciphertext read from the
// socket into inputSpace()/commitInput(), writes out what takeOutput() yields after every call, and
// drives handshake(), read(), write() and close().
class TlsSession {
public:
    enum class Status {
        Done,      // the call did what it was asked
        NeedInput, // more ciphertext is needed
        Closed,    // the peer ended the stream (close_notify, or TCP end without it)
        Failed,    // see error()
    };
    struct ReadResult {
        std::size_t bytes = 0;
        Status status = Status::Done;
    };

    static std::variant<std::unique_ptr<TlsSession>, Error> create(std::shared_ptr<const TlsContext> context);
    ~TlsSession();
    TlsSession(const TlsSession&) = delete;
    TlsSession& operator=(const TlsSession&) = delete;

    Status handshake();
    // Up to `size` bytes of plaintext; bytes > 0 only with Done.
    ReadResult read(char* destination, std::size_t size);
    // Encrypts all of `data` into the output. False when the session has failed.
    bool write(const char* data, std::size_t size);
    // Queues close_notify. Reading stays possible.
    void close();

    // Room for `size` bytes of ciphertext; commitInput() says how many were filled.
    char* inputSpace(std::size_t size);
    void commitInput(std::size_t size);
    // The socket reached its end: once the buffered input is used up, reads report Closed.
    void endOfInput() { inputEnded_ = true; }

    bool hasOutput() const { return !output_.empty(); }
    std::size_t outputSize() const { return output_.size(); }
    // Moves the pending ciphertext into `into`, replacing what it held.
    void takeOutput(std::string& into);

    TlsMetadata metadata() const;
    // Why the last call failed: the fatal alert sent or received (20 for a record that did not
    // authenticate, as with a wrong key), else OpenSSL's reason; a TCP end mid-handshake is POSIX ECONNRESET.
    Error error() const { return error_; }

private:
    explicit TlsSession(std::shared_ptr<const TlsContext> context);
    Status classify(int result);

    // OpenSSL's side of the buffers, and its alert reports.
    struct Callbacks;

    std::shared_ptr<const TlsContext> context_;
    SSL* ssl_ = nullptr;
    std::vector<char> input_;
    std::size_t inputBegin_ = 0;
    std::size_t inputEnd_ = 0;
    bool inputEnded_ = false;
    std::string output_;
    std::optional<int> fatalAlert_;
    Error error_{Error::Domain::Tls, 0};
};

} // namespace tavrin::net::io
