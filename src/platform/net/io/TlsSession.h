#pragma once

#include "platform/net/Error.h"
#include "platform/net/Parameters.h"
#include "platform/net/io/TlsContext.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <openssl/types.h>
#include <optional>
#include <variant>

namespace tavrin::net::io {

// One TLS session that reads and writes a connected non-blocking socket itself; it never waits. A call
// that cannot go on until the socket is readable or has room says so, and its owner waits for that and
// makes the same call again (a write with the same bytes, which may have moved).
class TlsSession {
public:
    enum class Status {
        Done,         // the call did what it was asked
        WantReadable, // call again once the socket is readable
        WantWritable, // call again once the socket has room to send
        Closed,       // the peer ended the stream (close_notify, or TCP end without it)
        Failed,       // see error()
    };
    struct ReadResult {
        std::size_t bytes = 0;
        Status status = Status::Done;
    };

    // `descriptor` stays its owner's; it must outlive the session and be non-blocking.
    static std::variant<std::unique_ptr<TlsSession>, Error> create(std::shared_ptr<const TlsContext> context,
                                                                   int descriptor);
    ~TlsSession();
    TlsSession(const TlsSession&) = delete;
    TlsSession& operator=(const TlsSession&) = delete;

    Status handshake();
    // Up to `size` bytes of plaintext; bytes > 0 only with Done.
    ReadResult read(char* destination, std::size_t size);
    // Encrypts all of `data` and sends it; Done once every byte of it is handed to the kernel.
    Status write(const char* data, std::size_t size);
    // Sends close_notify. Reading stays possible. Done also when the session can no longer send one.
    Status close();

    // Ciphertext bytes received from the socket so far.
    std::uint64_t bytesReceived() const { return bytesReceived_; }
    // Whether any ciphertext has been handed to the kernel or waits for room to be.
    bool hasSent() const { return hasSent_; }

    TlsMetadata metadata() const;
    // Why the last call failed: the fatal alert sent or received (20 for a record that did not
    // authenticate, as with a wrong key), else the socket's POSIX error, else OpenSSL's reason; a TCP
    // end mid-handshake is POSIX ECONNRESET.
    Error error() const { return error_; }

private:
    TlsSession(std::shared_ptr<const TlsContext> context, int descriptor);
    Status classify(int result);
    void growReadBuffer();

    // OpenSSL's side of the socket, and its alert reports.
    struct Callbacks;

    std::shared_ptr<const TlsContext> context_;
    SSL* ssl_ = nullptr;
    int descriptor_ = -1;
    std::uint64_t bytesReceived_ = 0;
    bool hasSent_ = false;
    bool peerEnded_ = false;
    bool readBufferGrown_ = false;
    bool writeWaiting_ = false;     // a write returned WantReadable/WantWritable and will be made again
    std::size_t recordsToSend_ = 0; // records of the write in progress not yet handed to the kernel whole
    std::optional<int> socketError_;
    std::optional<int> fatalAlert_;
    Error error_{Error::Domain::Tls, 0};
};

} // namespace tavrin::net::io
