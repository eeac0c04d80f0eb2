#include "platform/net/io/ConnectionCore.h"

#include "platform/net/io/Addresses.h"
#include "platform/net/io/Errors.h"
#include "platform/runtime/MainThread.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <utility>

namespace tavrin::net::io {

namespace {

// A batch of queued sends goes to the kernel in one gathered write, up to these limits. Room in the send
// buffer is counted as batches finish, so a batch is a fraction of the buffer.
constexpr std::size_t kMaxBatchPieces = 64;
constexpr qsizetype kMaxBatchBytes = 256 * 1024;
// How long a cancelled connection may take to flush and see the peer's end before it is closed anyway.
constexpr std::chrono::seconds kLingerLimit{10};
constexpr std::size_t kDrainBufferSize = 16 * 1024;
// Plaintext read per call (a small piece gives back the rest of its buffer).
constexpr std::size_t kReadSize = 256 * 1024;
// The sizes of read that fill one receive: smaller ones are read ahead with what follows them.
constexpr std::uint64_t kFillingReadMaximum = 4 * 1024 * 1024;

void complete(Connection::SendCompletion completion, std::optional<Error> error) {
    if (completion) {
        postToMain([completion = std::move(completion), error] { completion(error); });
    }
}

} // namespace

std::shared_ptr<ConnectionCore> ConnectionCore::outgoing(IoThread& io, const Parameters& parameters) {
    auto core = std::make_shared<ConnectionCore>(io.context(), std::nullopt, parameters.tlsOptions(), nullptr,
                                                 parameters.noDelay());
    io.track(core);
    return core;
}

std::shared_ptr<ConnectionCore> ConnectionCore::accepted(IoThread& io, asio::ip::tcp::socket socket,
                                                         std::shared_ptr<const TlsContext> serverContext,
                                                         std::unique_ptr<HandshakeQuota::Ticket> ticket,
                                                         std::shared_ptr<HandshakeMeter> meter) {
    // The listener already set the socket's options.
    auto core = std::make_shared<ConnectionCore>(io.context(), std::move(socket), std::nullopt,
                                                 std::move(serverContext), false);
    core->handshakeMeter_ = std::move(meter);
    core->handshakeTicket_ = std::move(ticket);
    if (core->handshakeTicket_) {
        core->handshakeTicket_->hold(core);
    }
    io.track(core);
    return core;
}

void ConnectionCore::setSink(EventSink sink) {
    sink_ = std::move(sink);
    if (phase_ == Phase::Failed) {
        emit(Connection::State::Failed, failure_);
    }
}

HandshakeProgress ConnectionCore::handshakeProgress() const {
    return handshakeMeter_ ? handshakeMeter_->progress() : HandshakeProgress{};
}

void ConnectionCore::dropHandshake() {
    if (handshakeMeter_ && (phase_ == Phase::Idle || phase_ == Phase::Handshaking)) {
        fail(Error{Error::Domain::Posix, ECONNABORTED});
    }
}

ConnectionCore::ConnectionCore(asio::io_context& io, std::optional<asio::ip::tcp::socket> accepted,
                               std::optional<TlsOptions> tls, std::shared_ptr<const TlsContext> tlsContext,
                               bool noDelay)
    : tls_(std::move(tls)), tlsContext_(std::move(tlsContext)), accepted_(std::move(accepted)),
      dialer_(accepted_ ? nullptr : std::make_shared<Dialer>(io, noDelay)), lingerTimer_(io) {}

void ConnectionCore::emit(Connection::State state, std::optional<Error> error) {
    ConnectionEvent event{state, error, std::nullopt, std::nullopt};
    if (state == Connection::State::Ready) {
        event.tls = channel_->metadata();
        std::error_code ignored;
        const auto remote = channel_->socket().remote_endpoint(ignored);
        if (!ignored) {
            event.remote = hostPortFrom(remote);
        }
    }
    if (sink_) {
        postToMain([sink = sink_, event = std::move(event)] { sink(event); });
    }
}

// Dialling

void ConnectionCore::prepare() {
    if (phase_ != Phase::Idle) {
        return;
    }
    phase_ = Phase::Connecting;
    emit(Connection::State::Preparing);
}

void ConnectionCore::connect(std::vector<HostPort> candidates) {
    if (phase_ != Phase::Connecting) {
        return;
    }
    dialer_->dial(std::move(candidates),
                  [self = shared_from_this()](std::variant<asio::ip::tcp::socket, Error> result) {
                      self->onDialled(std::move(result));
                  });
}

void ConnectionCore::unreachable(Error reason) {
    if (phase_ == Phase::Connecting) {
        enterWaiting(reason);
    }
}

void ConnectionCore::onDialled(std::variant<asio::ip::tcp::socket, Error> result) {
    if (auto* failure = std::get_if<Error>(&result)) {
        enterWaiting(*failure);
        return;
    }
    if (!tlsContext_ && tls_) {
        auto created = TlsContext::create(*tls_, TlsRole::Client);
        if (const auto* failure = std::get_if<Error>(&created)) {
            fail(*failure);
            return;
        }
        tlsContext_ = std::get<std::shared_ptr<const TlsContext>>(std::move(created));
    }
    startHandshake(std::get<asio::ip::tcp::socket>(std::move(result)));
}

void ConnectionCore::startAccepted() {
    if (phase_ != Phase::Idle || !accepted_) {
        return;
    }
    emit(Connection::State::Preparing);
    asio::ip::tcp::socket socket = std::move(*accepted_);
    accepted_.reset();
    startHandshake(std::move(socket));
}

void ConnectionCore::startHandshake(asio::ip::tcp::socket socket) {
    phase_ = Phase::Handshaking;
    if (handshakeMeter_) {
        handshakeMeter_->started();
    }
    channel_ = tlsContext_ ? Channel::tls(std::move(socket), tlsContext_, handshakeMeter_)
                           : Channel::plain(std::move(socket));
    channel_->handshake([self = shared_from_this()](std::optional<Error> error) {
        if (self->phase_ != Phase::Handshaking) {
            return;
        }
        if (error) {
            self->fail(*error);
        } else {
            self->becomeReady();
        }
    });
}

void ConnectionCore::becomeReady() {
    phase_ = Phase::Ready;
    handshakeTicket_.reset();
    emit(Connection::State::Ready);
    completeSendsThatFit();
    pumpSends();
    readAhead();
}

void ConnectionCore::enterWaiting(Error error) {
    phase_ = Phase::Waiting;
    emit(Connection::State::Waiting, error);
    closeSocket();
}

void ConnectionCore::fail(Error error) {
    phase_ = Phase::Failed;
    failure_ = error;
    emit(Connection::State::Failed, error);
    failPending(error);
    closeSocket();
}

// Sending

void ConnectionCore::send(QByteArray data, Connection::SendCompletion completion) {
    if (phase_ == Phase::Failed || phase_ == Phase::Cancelled) {
        unwritten_.fetch_sub(static_cast<std::size_t>(data.size()), std::memory_order_relaxed);
        complete(std::move(completion), phase_ == Phase::Failed ? failure_ : cancelledError());
        return;
    }
    queuedEnd_ += static_cast<std::uint64_t>(data.size());
    sends_.push_back({std::move(data), std::move(completion), queuedEnd_});
    completeSendsThatFit();
    pumpSends();
}

void ConnectionCore::pumpSends() {
    if (writing_ || !(phase_ == Phase::Ready || closing_)) {
        return;
    }
    if (sends_.empty()) {
        if (closing_) {
            finishClosing();
        }
        return;
    }
    qsizetype bytes = 0;
    while (!sends_.empty() && writingData_.size() < kMaxBatchPieces &&
           (writingData_.empty() || bytes + sends_.front().data.size() <= kMaxBatchBytes)) {
        bytes += sends_.front().data.size();
        writingBytes_ += static_cast<std::size_t>(sends_.front().data.size());
        writingData_.push_back(std::move(sends_.front().data));
        writingCompletions_.push_back(std::move(sends_.front().completion));
        sends_.pop_front();
        sendsFitting_ -= std::min<std::size_t>(sendsFitting_, 1);
    }
    writing_ = true;
    channel_->write(writingData_,
                    [self = shared_from_this()](std::optional<Error> error) { self->onWritten(error); });
}

void ConnectionCore::onWritten(std::optional<Error> error) {
    writing_ = false;
    writingData_.clear();
    writtenEnd_ += writingBytes_;
    unwritten_.fetch_sub(std::exchange(writingBytes_, 0), std::memory_order_relaxed);
    std::erase_if(writingCompletions_, [](const auto& completion) { return !completion; });
    if (!writingCompletions_.empty()) {
        // One trip to the main thread for the whole batch.
        postToMain([completions = std::move(writingCompletions_), error] {
            for (const auto& completion : completions) {
                completion(error);
            }
        });
    }
    writingCompletions_.clear();
    if (error) {
        if (phase_ == Phase::Ready) {
            fail(*error);
        } else if (closing_) {
            closeSocket();
        }
        return;
    }
    completeSendsThatFit();
    pumpSends();
}

// A waiting send completes as soon as what is unwritten up to its end fits in the send buffer, not once
// it is written itself: the sender then hears of room while the buffer still holds that much to write,
// so the kernel is fed while the main thread wakes up and sends more, instead of running dry each time.
// Sends ahead of it fit sooner, so completions keep their order; those already in the write in progress
// complete when it does (see onWritten()).
void ConnectionCore::completeSendsThatFit() {
    if (phase_ != Phase::Ready && !closing_) {
        return; // sends made before the handshake ends wait for it
    }
    std::vector<Connection::SendCompletion> fitting;
    for (; sendsFitting_ < sends_.size(); ++sendsFitting_) {
        PendingSend& send = sends_[sendsFitting_];
        if (send.end - writtenEnd_ > kSendBufferLimit) {
            break;
        }
        if (send.completion) {
            fitting.push_back(std::exchange(send.completion, nullptr));
        }
    }
    if (!fitting.empty()) {
        postToMain([fitting = std::move(fitting)] {
            for (const auto& completion : fitting) {
                completion(std::nullopt);
            }
        });
    }
}

// Receiving

void ConnectionCore::consumed(std::size_t bytes) {
    unconsumed_ -= std::min(bytes, unconsumed_);
    readAhead();
}

void ConnectionCore::wanted(std::size_t bytes) {
    wanted_ = bytes;
    readAhead();
}

void ConnectionCore::receivesEndAt(std::deque<std::uint64_t> offsets) {
    receiveEnds_ = std::move(offsets);
    readAhead();
}

void ConnectionCore::readAhead() {
    if (phase_ != Phase::Ready || readInProgress_ || streamEnded_ ||
        unconsumed_ >= std::max(kReadAheadLimit, wanted_)) {
        return;
    }
    while (!receiveEnds_.empty() && receiveEnds_.front() <= readOffset_) {
        receiveEnds_.pop_front();
    }
    std::size_t size = kReadSize;
    readFills_ = false;
    if (!receiveEnds_.empty()) {
        const std::uint64_t distance = receiveEnds_.front() - readOffset_;
        if (distance >= kFillingReadMinimum && distance <= kFillingReadMaximum) {
            size = static_cast<std::size_t>(distance);
            readFills_ = true;
        }
    }
    readInProgress_ = true;
    // A filling read's buffer goes to its receive whole. A plain read reuses the buffer that the last
    // one kept (see onRead()).
    if (readFills_ || reading_.size() != static_cast<qsizetype>(size)) {
        reading_ = QByteArray(static_cast<qsizetype>(size), Qt::Uninitialized);
    }
    channel_->read(
        reading_.data(), size, readFills_,
        [self = shared_from_this()](std::size_t bytes, bool endOfStream, std::optional<Error> error) {
            self->onRead(bytes, endOfStream, error);
        });
}

void ConnectionCore::onRead(std::size_t bytes, bool endOfStream, std::optional<Error> error) {
    readInProgress_ = false;
    if (closing_) {
        // Cancelled: the main side takes nothing more; the bytes only tell whether the peer has ended.
        peerEnded_ = peerEnded_ || endOfStream || error.has_value();
        if (halfClosed_) {
            peerEnded_ ? closeSocket() : drain();
        }
        return;
    }
    if (phase_ != Phase::Ready) {
        return;
    }
    QByteArray data;
    if (!readFills_ && bytes < static_cast<std::size_t>(reading_.size()) / 2) {
        // A small piece goes up in a copy of its own size, so what waits on the main side is what counts,
        // and the buffer stays here for the next read. Handing every buffer over instead costs a fresh
        // allocation per read, whose pages the kernel faults in again once the main thread has freed it.
        data = QByteArray(reading_.constData(), static_cast<qsizetype>(bytes));
    } else {
        data = std::move(reading_);
        reading_ = QByteArray();
        data.truncate(static_cast<qsizetype>(bytes));
    }
    unconsumed_ += bytes;
    readOffset_ += bytes;
    if (error) {
        endStream(false, error);
        fail(*error);
        return;
    }
    if (dataSink_ && (bytes > 0 || endOfStream)) {
        postToMain([sink = dataSink_, data = std::move(data), endOfStream,
                    at = std::chrono::steady_clock::now()] { sink(data, endOfStream, std::nullopt, at); });
    }
    if (endOfStream) {
        streamEnded_ = true;
        return;
    }
    readAhead();
}

void ConnectionCore::endStream(bool endOfStream, std::optional<Error> error) {
    if (streamEnded_) {
        return;
    }
    streamEnded_ = true;
    if (dataSink_) {
        postToMain([sink = dataSink_, endOfStream, error, at = std::chrono::steady_clock::now()] {
            sink({}, endOfStream, error, at);
        });
    }
}

void ConnectionCore::failPending(const Error& error) {
    for (PendingSend& send : sends_) {
        unwritten_.fetch_sub(static_cast<std::size_t>(send.data.size()), std::memory_order_relaxed);
        complete(std::move(send.completion), error);
    }
    sends_.clear();
    sendsFitting_ = 0;
    endStream(false, error);
}

// Cancelling

void ConnectionCore::cancel() {
    if (phase_ == Phase::Cancelled) {
        return;
    }
    const Phase previous = phase_;
    phase_ = Phase::Cancelled;
    emit(Connection::State::Cancelled);
    if (previous != Phase::Ready) {
        failPending(cancelledError());
        closeSocket();
        return;
    }
    // The main side fails its receives itself; a read in progress is left to finish and its bytes are
    // dropped. Sends go out.
    streamEnded_ = true;
    closing_ = true;
    lingerTimer_.expires_after(kLingerLimit);
    lingerTimer_.async_wait([self = shared_from_this()](std::error_code error) {
        if (!error) {
            self->closeSocket();
        }
    });
    pumpSends();
}

void ConnectionCore::abort() {
    sink_ = nullptr;
    dataSink_ = nullptr;
    phase_ = Phase::Cancelled;
    closing_ = false;
    failPending(cancelledError());
    closeSocket();
}

void ConnectionCore::finishClosing() {
    if (finishing_) {
        return;
    }
    finishing_ = true;
    channel_->finish([self = shared_from_this()](std::optional<Error> error) { self->onFinished(error); });
}

void ConnectionCore::onFinished(std::optional<Error> error) {
    if (!closing_) {
        return;
    }
    if (error) {
        closeSocket();
        return;
    }
    halfClosed_ = true;
    if (!readInProgress_) {
        peerEnded_ ? closeSocket() : drain();
    }
}

void ConnectionCore::drain() {
    if (drainBuffer_.empty()) {
        drainBuffer_.resize(kDrainBufferSize);
    }
    channel_->socket().async_read_some(asio::buffer(drainBuffer_),
                                       [self = shared_from_this()](std::error_code error, std::size_t) {
                                           if (!self->closing_) {
                                               return;
                                           }
                                           if (error) {
                                               self->closeSocket();
                                           } else {
                                               self->drain();
                                           }
                                       });
}

void ConnectionCore::closeSocket() {
    std::error_code ignored;
    handshakeTicket_.reset();
    lingerTimer_.cancel();
    if (dialer_) {
        dialer_->cancel();
    }
    if (accepted_) {
        accepted_->close(ignored);
    }
    if (channel_) {
        channel_->socket().close(ignored);
    }
    if (closing_) {
        closing_ = false;
        failPending(cancelledError());
    }
}

} // namespace tavrin::net::io
