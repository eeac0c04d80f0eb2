#pragma once

#include "platform/net/Error.h"
#include "platform/net/Parameters.h"
#include "platform/net/io/HandshakeMeter.h"
#include "platform/net/io/TlsContext.h"

#include <QByteArray>
#include <asio/ip/tcp.hpp>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <span>

namespace tavrin::net::io {

// The byte stream of one established TCP connection, on the I/O thread: plaintext, or TLS over it.
// One write and one read may be in progress at a time; each completion runs on the I/O thread.
class Channel : public std::enable_shared_from_this<Channel> {
public:
    using Done = std::function<void(std::optional<Error>)>;
    using ReadDone = std::function<void(std::size_t bytes, bool endOfStream, std::optional<Error>)>;

    static std::shared_ptr<Channel> plain(asio::ip::tcp::socket socket);
    // When OpenSSL cannot make the session, the handshake reports why. `meter`, when given, hears of
    // the bytes that come during the handshake and of the answer to the peer's first flight.
    static std::shared_ptr<Channel> tls(asio::ip::tcp::socket socket, std::shared_ptr<const TlsContext> context,
                                        std::shared_ptr<HandshakeMeter> meter = nullptr);

    virtual ~Channel() = default;
    Channel(const Channel&) = delete;
    Channel& operator=(const Channel&) = delete;

    asio::ip::tcp::socket& socket() { return socket_; }

    virtual void handshake(Done done) = 0;
    // Empty for plain TCP; valid after a successful handshake.
    virtual std::optional<TlsMetadata> metadata() const = 0;
    // Writes the pieces in order; done runs once all of them are handed to the kernel. The pieces must
    // stay alive until then.
    virtual void write(std::span<const QByteArray> pieces, Done done) = 0;
    // Reads into `destination` until `size` bytes are there (`fill`) or, without `fill`, what is available:
    // at least one byte and at most `size`; either unless the stream ends or fails first. TLS decrypts
    // every whole record already received, so one call takes many.
    virtual void read(char* destination, std::size_t size, bool fill, ReadDone done) = 0;
    // Ends our direction after what was written: close_notify on TLS, then FIN. Never a reset.
    virtual void finish(Done done) = 0;

protected:
    explicit Channel(asio::ip::tcp::socket socket) : socket_(std::move(socket)) {}

    asio::ip::tcp::socket socket_;
};

} // namespace tavrin::net::io
