#include "platform/net/io/Channel.h"

#include "platform/net/io/Errors.h"
#include "platform/net/io/TlsSession.h"

#include <asio/post.hpp>
#include <asio/read.hpp>
#include <asio/write.hpp>
#include <cerrno>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tavrin::net::io {

namespace {

// Small plaintext pieces are gathered up to this much, one full TLS record, before the session writes them.
constexpr std::size_t kWriteGathering = 16 * 1024;

std::optional<Error> sendHalfClose(asio::ip::tcp::socket& socket) {
    std::error_code error;
    socket.shutdown(asio::ip::tcp::socket::shutdown_send, error);
    return error ? std::optional<Error>(errorFrom(error)) : std::nullopt;
}

class PlainChannel final : public Channel {
public:
    explicit PlainChannel(asio::ip::tcp::socket socket) : Channel(std::move(socket)) {}

    void handshake(Done done) override { done(std::nullopt); }

    std::optional<TlsMetadata> metadata() const override { return std::nullopt; }

    void write(std::span<const QByteArray> pieces, Done done) override {
        std::vector<asio::const_buffer> buffers;
        buffers.reserve(pieces.size());
        for (const QByteArray& piece : pieces) {
            buffers.emplace_back(piece.constData(), static_cast<std::size_t>(piece.size()));
        }
        asio::async_write(
            socket_, buffers,
            [self = shared_from_this(), done = std::move(done)](std::error_code error, std::size_t) {
                done(error ? std::optional<Error>(errorFrom(error)) : std::nullopt);
            });
    }

    void read(char* destination, std::size_t size, bool fill, ReadDone done) override {
        auto finished = [self = shared_from_this(), done = std::move(done)](std::error_code error,
                                                                            std::size_t bytes) {
            if (!error) {
                done(bytes, false, std::nullopt);
            } else if (error == asio::error::eof) {
                done(bytes, true, std::nullopt);
            } else {
                done(bytes, false, errorFrom(error));
            }
        };
        if (fill) {
            asio::async_read(socket_, asio::buffer(destination, size), std::move(finished));
        } else {
            socket_.async_read_some(asio::buffer(destination, size), std::move(finished));
        }
    }

    void finish(Done done) override { done(sendHalfClose(socket_)); }
};

// TLS over the socket: the session reads and writes the non-blocking socket itself, and whenever it
// cannot go on, the channel waits for the socket to become readable or writable and makes the same call
// again. The read and the write in progress each may wait for either (OpenSSL may have to send while
// reading, an alert say), so the waits for each direction have one owner: whenReady().
class TlsChannel final : public Channel {
public:
    TlsChannel(asio::ip::tcp::socket socket, std::shared_ptr<const TlsContext> context,
               std::shared_ptr<HandshakeMeter> meter)
        : Channel(std::move(socket)), meter_(std::move(meter)) {
        std::error_code error;
        socket_.non_blocking(true, error);
        if (error) {
            setupError_ = errorFrom(error);
            return;
        }
        auto created = TlsSession::create(std::move(context), socket_.native_handle());
        if (auto* session = std::get_if<std::unique_ptr<TlsSession>>(&created)) {
            session_ = std::move(*session);
        } else {
            setupError_ = std::get<Error>(created);
        }
    }

    void handshake(Done done) override {
        if (!session_) {
            done(setupError_);
            return;
        }
        stepHandshake(std::move(done));
    }

    std::optional<TlsMetadata> metadata() const override { return session_->metadata(); }

    // Small pieces next to each other go to the session together, so they share one record and one system
    // call; bigger ones go as they are, each in records of its own.
    void write(std::span<const QByteArray> pieces, Done done) override {
        write_ = Write{pieces, 0, 0, std::move(done)};
        continueWrite();
    }

    void read(char* destination, std::size_t size, bool fill, ReadDone done) override {
        read_ = Read{destination, size, 0, fill, std::move(done)};
        continueRead();
    }

    void finish(Done done) override {
        if (const auto closed = closedSocket()) {
            done(closed);
            return;
        }
        const TlsSession::Status status = session_->close();
        switch (status) {
        case TlsSession::Status::WantReadable:
        case TlsSession::Status::WantWritable:
            whenReady(status,
                      [self = shared_from_this(), this, done = std::move(done)](std::optional<Error> error) {
                          if (error) {
                              done(error);
                          } else {
                              finish(done);
                          }
                      });
            return;
        case TlsSession::Status::Failed:
            done(session_->error());
            return;
        case TlsSession::Status::Done:
        case TlsSession::Status::Closed:
            done(sendHalfClose(socket_));
            return;
        }
    }

private:
    struct Read {
        char* destination = nullptr;
        std::size_t size = 0;
        std::size_t filled = 0;
        bool fill = false;
        ReadDone done;
    };
    struct Write {
        std::span<const QByteArray> pieces;
        std::size_t next = 0;       // the first piece not yet handed to the kernel
        std::size_t inProgress = 0; // pieces in the session's write in progress; 0 when none
        Done done;
    };

    // The session holds the socket's descriptor as a number, which the kernel gives to the next socket
    // opened once this one is closed; so nothing reaches the session after the close.
    std::optional<Error> closedSocket() const {
        return socket_.is_open() ? std::nullopt : std::optional<Error>(posixError(EBADF));
    }

    static bool isWait(TlsSession::Status status) {
        return status == TlsSession::Status::WantReadable || status == TlsSession::Status::WantWritable;
    }

    void stepHandshake(Done done) {
        if (const auto closed = closedSocket()) {
            done(closed);
            return;
        }
        const TlsSession::Status status = session_->handshake();
        if (meter_ && session_->bytesReceived() > metered_) {
            meter_->arrived(session_->bytesReceived() - metered_);
            metered_ = session_->bytesReceived();
        }
        switch (status) {
        case TlsSession::Status::Done:
            meter_.reset();
            done(std::nullopt);
            return;
        case TlsSession::Status::WantReadable:
        case TlsSession::Status::WantWritable:
            if (meter_ && session_->hasSent()) {
                // A server sends only once the peer's first flight is whole.
                meter_->answered();
            }
            whenReady(status,
                      [self = shared_from_this(), this, done = std::move(done)](std::optional<Error> error) {
                          if (error) {
                              done(error);
                          } else {
                              stepHandshake(done);
                          }
                      });
            return;
        case TlsSession::Status::Closed:
        case TlsSession::Status::Failed:
            // OpenSSL has sent its alert, if it had one, so the peer learns why.
            done(session_->error());
            return;
        }
    }

    void continueRead() {
        if (const auto closed = closedSocket()) {
            completeRead(false, closed);
            return;
        }
        while (read_.filled < read_.size) {
            const auto result = session_->read(read_.destination + read_.filled, read_.size - read_.filled);
            if (result.status == TlsSession::Status::Done) {
                read_.filled += result.bytes;
                continue;
            }
            if (isWait(result.status) && read_.filled > 0 && !read_.fill) {
                break; // what was decrypted goes up now; the next read waits for more
            }
            if (isWait(result.status)) {
                whenReady(result.status, [self = shared_from_this(), this](std::optional<Error> error) {
                    if (error) {
                        completeRead(false, error);
                    } else {
                        continueRead();
                    }
                });
                return;
            }
            completeRead(result.status == TlsSession::Status::Closed,
                         result.status == TlsSession::Status::Failed ? std::optional<Error>(session_->error())
                                                                     : std::nullopt);
            return;
        }
        completeRead(false, std::nullopt);
    }

    void completeRead(bool endOfStream, std::optional<Error> error) {
        ReadDone done = std::move(read_.done);
        const std::size_t filled = read_.filled;
        read_ = Read{};
        done(filled, endOfStream, error);
    }

    void continueWrite() {
        if (const auto closed = closedSocket()) {
            completeWrite(closed);
            return;
        }
        while (write_.next < write_.pieces.size()) {
            if (write_.inProgress == 0) {
                write_.inProgress = gatherSmallPieces();
            }
            const QByteArray& first = write_.pieces[write_.next];
            const TlsSession::Status status =
                write_.inProgress == 1
                    ? session_->write(first.constData(), static_cast<std::size_t>(first.size()))
                    : session_->write(gathered_.data(), gathered_.size());
            if (status == TlsSession::Status::Done) {
                write_.next += std::exchange(write_.inProgress, 0);
                continue;
            }
            if (isWait(status)) {
                whenReady(status, [self = shared_from_this(), this](std::optional<Error> error) {
                    if (error) {
                        completeWrite(error);
                    } else {
                        continueWrite();
                    }
                });
                return;
            }
            completeWrite(session_->error());
            return;
        }
        completeWrite(std::nullopt);
    }

    // How many pieces from the next one on go to the session in one write: the run of pieces that together
    // stay under a record's worth, copied into gathered_, or else the next piece alone (no copy).
    std::size_t gatherSmallPieces() {
        std::size_t count = 0;
        std::size_t bytes = 0;
        for (std::size_t at = write_.next; at < write_.pieces.size(); ++at) {
            const auto size = static_cast<std::size_t>(write_.pieces[at].size());
            if (bytes + size > kWriteGathering) {
                break;
            }
            bytes += size;
            ++count;
        }
        if (count < 2) {
            return 1;
        }
        gathered_.clear();
        for (std::size_t at = write_.next; at < write_.next + count; ++at) {
            gathered_.append(write_.pieces[at].constData(),
                             static_cast<std::size_t>(write_.pieces[at].size()));
        }
        return count;
    }

    // Through the executor, so that a write done at once does not run its caller's next write inside it.
    void completeWrite(std::optional<Error> error) {
        asio::post(socket_.get_executor(),
                   [self = shared_from_this(), done = std::move(write_.done), error] { done(error); });
        write_ = Write{};
    }

    // Runs `then` once the socket is readable (WantReadable) or writable (WantWritable), or with the error
    // that ended the wait (the socket closed, say). One wait per direction is in progress at a time; all
    // that asked for that direction meanwhile go on when it ends.
    void whenReady(TlsSession::Status want, Done then) {
        const bool writable = want == TlsSession::Status::WantWritable;
        std::vector<Done>& waiting = writable ? waitingForWritable_ : waitingForReadable_;
        waiting.push_back(std::move(then));
        if (waiting.size() > 1) {
            return;
        }
        socket_.async_wait(writable ? asio::socket_base::wait_write : asio::socket_base::wait_read,
                           [self = shared_from_this(), &waiting](std::error_code error) {
                               std::vector<Done> ready = std::move(waiting);
                               waiting.clear();
                               const std::optional<Error> failure =
                                   error ? std::optional<Error>(errorFrom(error)) : std::nullopt;
                               for (Done& done : ready) {
                                   done(failure);
                               }
                           });
    }

    std::unique_ptr<TlsSession> session_;
    std::shared_ptr<HandshakeMeter> meter_; // until the handshake is done
    std::uint64_t metered_ = 0;             // bytes received that meter_ has heard of
    Error setupError_;
    Read read_;
    Write write_;
    std::string gathered_;
    std::vector<Done> waitingForReadable_;
    std::vector<Done> waitingForWritable_;
};

} // namespace

std::shared_ptr<Channel> Channel::plain(asio::ip::tcp::socket socket) {
    return std::make_shared<PlainChannel>(std::move(socket));
}

std::shared_ptr<Channel> Channel::tls(asio::ip::tcp::socket socket, std::shared_ptr<const TlsContext> context,
                                      std::shared_ptr<HandshakeMeter> meter) {
    return std::make_shared<TlsChannel>(std::move(socket), std::move(context), std::move(meter));
}

} // namespace tavrin::net::io
