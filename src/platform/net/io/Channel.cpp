#include "platform/net/io/Channel.h"

#include "platform/net/io/Errors.h"
#include "platform/net/io/TlsSession.h"

#include <asio/read.hpp>
#include <asio/write.hpp>
#include <string>
#include <vector>

namespace tavrin::net::io {

namespace {

// Ciphertext read from the socket per call: many TLS records, so a bulk transfer takes few system calls.
constexpr std::size_t kTlsReadChunk = 512 * 1024;
// During the handshake, whose messages are small: one record at most, so a connection that never gets
// further holds little memory.
constexpr std::size_t kHandshakeReadChunk = 16 * 1024 + 512;
// Ciphertext gathered from small pieces before it is written: about one full TLS record.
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

class TlsChannel final : public Channel {
public:
    TlsChannel(asio::ip::tcp::socket socket, std::shared_ptr<const TlsContext> context,
               std::shared_ptr<HandshakeMeter> meter)
        : Channel(std::move(socket)), meter_(std::move(meter)) {
        auto created = TlsSession::create(std::move(context));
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

    // Encrypts pieces until a TLS record's worth of ciphertext waits, then writes it: small pieces go out
    // together in one write, big ones one at a time, so the peer can decrypt one while the next is
    // encrypted.
    void write(std::span<const QByteArray> pieces, Done done) override {
        std::size_t encrypted = 0;
        while (encrypted < pieces.size() && session_->outputSize() < kWriteGathering) {
            const QByteArray& piece = pieces[encrypted];
            if (!session_->write(piece.constData(), static_cast<std::size_t>(piece.size()))) {
                done(session_->error());
                return;
            }
            ++encrypted;
        }
        if (encrypted == pieces.size()) {
            whenFlushed(std::move(done));
            return;
        }
        whenFlushed([self = shared_from_this(), this, rest = pieces.subspan(encrypted),
                     done = std::move(done)](std::optional<Error> error) mutable {
            if (error) {
                done(error);
            } else {
                write(rest, std::move(done));
            }
        });
    }

    void read(char* destination, std::size_t size, bool fill, ReadDone done) override {
        read_ = Read{destination, size, 0, fill, std::move(done)};
        continueRead();
    }

    void finish(Done done) override {
        session_->close();
        whenFlushed([self = shared_from_this(), this, done = std::move(done)](std::optional<Error> error) {
            done(error ? error : sendHalfClose(socket_));
        });
    }

private:
    struct Read {
        char* destination = nullptr;
        std::size_t size = 0;
        std::size_t filled = 0;
        bool fill = false;
        ReadDone done;
    };

    void stepHandshake(Done done) {
        const TlsSession::Status status = session_->handshake();
        switch (status) {
        case TlsSession::Status::Done:
            meter_.reset();
            flushOutput();
            done(std::nullopt);
            return;
        case TlsSession::Status::NeedInput:
            if (meter_ && session_->hasOutput()) {
                // A server writes only once the peer's first flight is whole.
                meter_->answered();
            }
            flushOutput();
            readCiphertext(kHandshakeReadChunk, [self = shared_from_this(), this,
                                                 done = std::move(done)](std::optional<Error> error) {
                if (error) {
                    done(error);
                } else {
                    stepHandshake(done);
                }
            });
            return;
        case TlsSession::Status::Closed:
        case TlsSession::Status::Failed:
            // Send our alert before the caller gives up on the socket, so the peer learns why.
            whenFlushed(
                [error = session_->error(), done = std::move(done)](std::optional<Error>) { done(error); });
            return;
        }
    }

    void continueRead() {
        while (read_.filled < read_.size) {
            const auto result = session_->read(read_.destination + read_.filled, read_.size - read_.filled);
            if (result.status == TlsSession::Status::Done) {
                read_.filled += result.bytes;
                continue;
            }
            flushOutput();
            if (result.status == TlsSession::Status::NeedInput && read_.filled > 0 && !read_.fill) {
                break; // what was decrypted goes up now; the next read waits for more ciphertext
            }
            if (result.status == TlsSession::Status::NeedInput) {
                readCiphertext(kTlsReadChunk, [self = shared_from_this(), this](std::optional<Error> error) {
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

    // Reads more ciphertext into the session; the end of the socket is not an error here, the session
    // turns it into Closed or Failed.
    void readCiphertext(std::size_t size, Done done) {
        socket_.async_read_some(asio::buffer(session_->inputSpace(size), size),
                                [self = shared_from_this(), this,
                                 done = std::move(done)](std::error_code error, std::size_t bytes) {
                                    session_->commitInput(bytes);
                                    if (bytes > 0 && meter_) {
                                        meter_->arrived(bytes);
                                    }
                                    if (error == asio::error::eof) {
                                        session_->endOfInput();
                                    } else if (error) {
                                        done(errorFrom(error));
                                        return;
                                    }
                                    done(std::nullopt);
                                });
    }

    void whenFlushed(Done done) {
        waiting_.push_back(std::move(done));
        flushOutput();
    }

    // Writes pending ciphertext, one socket write at a time. Waiters registered before a write started
    // complete when it does; output added meanwhile goes out in the next write.
    void flushOutput() {
        if (writing_) {
            return;
        }
        if (!session_->hasOutput()) {
            completeWaiters(waiting_, std::nullopt);
            return;
        }
        session_->takeOutput(sending_);
        inFlight_ = std::move(waiting_);
        waiting_.clear();
        writing_ = true;
        asio::async_write(socket_, asio::buffer(sending_),
                          [self = shared_from_this(), this](std::error_code error, std::size_t) {
                              writing_ = false;
                              if (error) {
                                  const Error failure = errorFrom(error);
                                  completeWaiters(inFlight_, failure);
                                  completeWaiters(waiting_, failure);
                                  return;
                              }
                              completeWaiters(inFlight_, std::nullopt);
                              flushOutput();
                          });
    }

    static void completeWaiters(std::vector<Done>& waiters, std::optional<Error> error) {
        std::vector<Done> taken = std::move(waiters);
        waiters.clear();
        for (Done& done : taken) {
            done(error);
        }
    }

    std::unique_ptr<TlsSession> session_;
    std::shared_ptr<HandshakeMeter> meter_; // until the handshake is done
    Error setupError_;
    Read read_;
    std::string sending_;
    bool writing_ = false;
    std::vector<Done> inFlight_;
    std::vector<Done> waiting_;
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
