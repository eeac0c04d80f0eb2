#include "platform/net/Connection.h"

#include "platform/dnssd/Backend.h"
#include "platform/dnssd/DnsError.h"
#include "platform/net/Network.h"
#include "platform/net/io/Addresses.h"
#include "platform/net/io/ConnectionCore.h"
#include "platform/net/io/Errors.h"
#include "platform/net/io/IoThread.h"
#include "platform/net/io/ReleaseLater.h"
#include "platform/runtime/MainThread.h"

#include <algorithm>
#include <asio/post.hpp>
#include <cstring>

namespace tavrin::net {

namespace {

// Bytes taken from the read-ahead before the I/O side hears that it may read on.
constexpr std::size_t kConsumptionReport = 128 * 1024;
// Receives at least this large share the bytes of the piece they lie in; smaller ones are copied, so a
// few bytes kept for long do not hold a whole piece of the read-ahead.
constexpr std::size_t kSharedPartMinimum = 16 * 1024;
// Receives whose end in the stream the I/O side hears of at most.
constexpr std::size_t kAnnouncedReceiveEnds = 16;

} // namespace

template <class F> void Connection::onIo(F work) {
    asio::post(network_.io().context(), [core = core_, work = std::move(work)]() mutable { work(*core); });
}

Connection::Connection(Network& network, Endpoint endpoint, Parameters parameters)
    : Connection(network, std::move(endpoint), io::ConnectionCore::outgoing(network.io(), parameters),
                 Origin::Dialled) {}

Connection::Connection(Network& network, Endpoint endpoint, std::shared_ptr<io::ConnectionCore> core,
                       Origin origin)
    : network_(network), endpoint_(std::move(endpoint)), origin_(origin), core_(std::move(core)) {
    Q_ASSERT(onMainThread());
    if (origin_ == Origin::Accepted) {
        remoteEndpoint_ = endpoint_;
    }
    io::ConnectionCore::EventSink sink =
        lifetime_.guard([this](const io::ConnectionEvent& event) { onEvent(event); });
    io::ConnectionCore::DataSink dataSink = lifetime_.guard(
        [this](QByteArray data, bool endOfStream, std::optional<Error> error,
               std::chrono::steady_clock::time_point handedOffAt) {
            if (!data.isEmpty()) {
                network_.deliveryStats_.record(static_cast<std::size_t>(data.size()),
                                      std::chrono::steady_clock::now() - handedOffAt);
            }
            onData(std::move(data), endOfStream, error);
        });
    onIo([sink, dataSink](io::ConnectionCore& ioSide) {
        ioSide.setSink(sink);
        ioSide.setDataSink(dataSink);
    });
}

Connection::~Connection() {
    cancel();
}

void Connection::setStateHandler(StateHandler handler) {
    Q_ASSERT(onMainThread());
    stateHandler_ = std::move(handler);
}

void Connection::start() {
    Q_ASSERT(onMainThread());
    if (started_ || cancelled_) {
        return;
    }
    started_ = true;
    if (origin_ == Origin::Accepted) {
        onIo([](io::ConnectionCore& core) { core.startAccepted(); });
        return;
    }
    onIo([](io::ConnectionCore& core) { core.prepare(); });
    if (const HostPort* hostPort = endpoint_.hostPort()) {
        onIo([hostPort = *hostPort](io::ConnectionCore& core) { core.connect({hostPort}); });
        return;
    }
    resolveAndConnect();
}

void Connection::resolveAndConnect() {
    dnssd::Backend* discovery = network_.discovery();
    if (discovery == nullptr) {
        onIo([](io::ConnectionCore& core) {
            core.unreachable(dnssd::dnsError(dnssd::DnsError::ServiceNotRunning));
        });
        return;
    }
    const ServiceEndpoint service = *endpoint_.service();
    resolve_ = discovery->resolve(
        service.service, lifetime_.guard([this, service](std::optional<dnssd::ResolvedService> found,
                                                         std::optional<Error> error) {
            io::releaseLater(std::move(resolve_));
            if (!found) {
                const Error reason = error.value_or(dnssd::dnsError(dnssd::DnsError::NoSuchRecord));
                onIo([reason](io::ConnectionCore& core) { core.unreachable(reason); });
                return;
            }
            std::vector<HostPort> candidates;
            for (const QHostAddress& address : found->addresses) {
                if (auto candidate = io::hostPortFrom(address, found->port, service.interfaceName)) {
                    candidates.push_back(*candidate);
                }
            }
            onIo(
                [candidates = std::move(candidates)](io::ConnectionCore& core) { core.connect(candidates); });
        }));
}

void Connection::send(QByteArray data, SendCompletion completion) {
    Q_ASSERT(onMainThread());
    SendCompletion guarded = completion ? SendCompletion(lifetime_.guard(std::move(completion))) : nullptr;
    if (cancelled_) {
        if (guarded) {
            postToMain([guarded] { guarded(io::cancelledError()); });
        }
        return;
    }
    const auto bytes = static_cast<std::size_t>(data.size());
    SendCompletion whenRoom;
    if (takesSendAtOnce(bytes)) {
        if (guarded) {
            postToMain([guarded] { guarded(std::nullopt); });
        }
    } else {
        ++sendsAwaitingRoom_;
        whenRoom = lifetime_.guard([this, completion = std::move(guarded)](std::optional<Error> error) {
            --sendsAwaitingRoom_;
            if (completion) {
                completion(error);
            }
        });
    }
    core_->addUnwritten(bytes);
    onIo([data = std::move(data), whenRoom = std::move(whenRoom)](io::ConnectionCore& core) mutable {
        core.send(std::move(data), std::move(whenRoom));
    });
}

bool Connection::takesSendAtOnce(std::size_t bytes) const {
    return ready_ && sendsAwaitingRoom_ == 0 && core_->unwritten() + bytes <= io::ConnectionCore::kSendBufferLimit;
}

void Connection::receive(std::size_t count, ReceiveCompletion completion) {
    Q_ASSERT(onMainThread());
    Q_ASSERT(completion);
    if (cancelled_) {
        postToMain(lifetime_.guard([completion = std::move(completion)] {
            completion({}, false, io::cancelledError());
        }));
        return;
    }
    receives_.push_back({count, std::move(completion)});
    scheduleServing();
}

void Connection::onData(QByteArray data, bool endOfStream, std::optional<Error> error) {
    if (cancelled_) {
        return;
    }
    if (!data.isEmpty()) {
        bufferedBytes_ += static_cast<std::size_t>(data.size());
        buffered_.push_back(std::move(data));
    }
    endOfStream_ = endOfStream_ || endOfStream;
    if (error && !streamError_) {
        streamError_ = error;
    }
    serveReceives();
}

// Never inside receive() itself: its completion comes on a later turn.
void Connection::scheduleServing() {
    if (serving_ || servingScheduled_) {
        return;
    }
    servingScheduled_ = true;
    postToMain(lifetime_.guard([this] {
        servingScheduled_ = false;
        serveReceives();
    }));
}

void Connection::serveReceives() {
    if (serving_) {
        return; // the loop further up the stack takes the new receive
    }
    serving_ = true;
    const auto watch = lifetime_.watch();
    while (!receives_.empty() && !cancelled_) {
        PendingReceive& front = receives_.front();
        QByteArray data;
        bool endOfStream = false;
        std::optional<Error> error;
        if (streamError_) {
            error = streamError_;
        } else if (bufferedBytes_ >= front.count) {
            data = takeBuffered(front.count);
        } else if (endOfStream_) {
            data = takeBuffered(bufferedBytes_);
            endOfStream = true;
        } else {
            announceWanted(front.count);
            announceReceiveEnds();
            // The I/O side counts what was taken and not yet reported as unused, so reading may have
            // paused short of a receive that needs nearly the whole limit.
            if (front.count + unreportedConsumption_ > io::ConnectionCore::kReadAheadLimit) {
                reportConsumption();
            }
            break;
        }
        const ReceiveCompletion completion = std::move(front.completion);
        receives_.pop_front();
        completion(std::move(data), endOfStream, error);
        if (!watch.alive()) {
            return; // the completion released this connection
        }
    }
    if (receives_.empty() && !cancelled_) {
        announceWanted(0);
    }
    serving_ = false;
}

// A receive larger than the read-ahead limit would wait forever for bytes the I/O side holds back.
void Connection::announceWanted(std::size_t bytes) {
    const std::size_t wanted = bytes > io::ConnectionCore::kReadAheadLimit ? bytes : 0;
    if (wanted != announcedWanted_) {
        announcedWanted_ = wanted;
        onIo([wanted](io::ConnectionCore& core) { core.wanted(wanted); });
    }
}

// So the I/O side can read a waiting receive's bytes into a buffer of their own, and stay in step. Not
// when the first waiting receive ends too near what is already here for that (the I/O side has read at
// least this far): it then reads ahead plainly either way, and the trip is saved.
void Connection::announceReceiveEnds() {
    if (receives_.empty()) {
        return;
    }
    const std::uint64_t firstEnd = consumedOffset_ + receives_.front().count;
    const std::uint64_t nearest = consumedOffset_ + bufferedBytes_ + io::ConnectionCore::kFillingReadMinimum;
    if (firstEnd < nearest || firstEnd == announcedFirstEnd_) {
        return;
    }
    announcedFirstEnd_ = firstEnd;
    std::deque<std::uint64_t> ends;
    std::uint64_t end = consumedOffset_;
    for (const PendingReceive& receive : receives_) {
        if (ends.size() == kAnnouncedReceiveEnds) {
            break;
        }
        end += receive.count;
        ends.push_back(end);
    }
    onIo([ends = std::move(ends)](io::ConnectionCore& core) mutable {
        core.receivesEndAt(std::move(ends));
    });
}

QByteArray Connection::takeBuffered(std::size_t count) {
    bufferedBytes_ -= count;
    consumedOffset_ += count;
    // Room to read ahead is given back in steps, not one trip to the I/O thread per receive, and at once,
    // so the I/O side reads on while this side works through what it has.
    unreportedConsumption_ += count;
    if (unreportedConsumption_ >= kConsumptionReport) {
        reportConsumption();
    }
    if (count > 0) {
        const QByteArray& front = buffered_.front();
        const bool wholePiece = frontOffset_ == 0 && static_cast<std::size_t>(front.size()) == count;
        const bool withinPiece = static_cast<std::size_t>(front.size() - frontOffset_) >= count;
        if (wholePiece || (withinPiece && count >= kSharedPartMinimum)) {
            return takeFromFrontPiece(static_cast<qsizetype>(count));
        }
    }
    // Small, or spread over pieces: a copy.
    QByteArray data(static_cast<qsizetype>(count), Qt::Uninitialized);
    qsizetype filled = 0;
    while (filled < data.size()) {
        QByteArray& piece = buffered_.front();
        const qsizetype take = std::min(piece.size() - frontOffset_, data.size() - filled);
        std::memcpy(data.data() + filled, piece.constData() + frontOffset_, static_cast<std::size_t>(take));
        filled += take;
        frontOffset_ += take;
        if (frontOffset_ == piece.size()) {
            buffered_.pop_front();
            frontOffset_ = 0;
        }
    }
    return data;
}

// A part of one piece shares the piece's bytes instead of copying them (a receive of 64 KiB out of a
// read-ahead piece of 256 KiB would otherwise copy every byte once more on this thread). Like any
// QByteArray that shares its bytes, the receiver's is copied once it writes to it while another holds
// the piece, and the piece's memory goes when the last part of it does. Unlike most, it is not followed
// by a '\0'.
QByteArray Connection::takeFromFrontPiece(qsizetype count) {
    QByteArray& piece = buffered_.front();
    const qsizetype pieceSize = piece.size();
    QByteArray part;
    if (frontOffset_ == 0 && pieceSize == count) {
        part = std::move(piece);
    } else {
        part = piece;
        part.data_ptr().setBegin(part.data_ptr().data() + frontOffset_);
        part.data_ptr().size = count;
    }
    frontOffset_ += count;
    if (frontOffset_ == pieceSize) {
        buffered_.pop_front();
        frontOffset_ = 0;
    }
    return part;
}

void Connection::reportConsumption() {
    if (unreportedConsumption_ > 0) {
        onIo([bytes = unreportedConsumption_](io::ConnectionCore& core) { core.consumed(bytes); });
        unreportedConsumption_ = 0;
    }
}

void Connection::failReceives(const Error& error) {
    std::deque<PendingReceive> waiting = std::move(receives_);
    receives_.clear();
    for (PendingReceive& receive : waiting) {
        postToMain(lifetime_.guard([completion = std::move(receive.completion), error] {
            completion({}, false, error);
        }));
    }
    buffered_.clear();
    bufferedBytes_ = 0;
    frontOffset_ = 0;
}

void Connection::cancel() {
    Q_ASSERT(onMainThread());
    if (cancelled_) {
        return;
    }
    cancelled_ = true;
    io::releaseLater(std::move(resolve_));
    failReceives(io::cancelledError());
    onIo([](io::ConnectionCore& core) { core.cancel(); });
}

void Connection::onEvent(const io::ConnectionEvent& event) {
    if (cancelled_ && event.state != State::Cancelled) {
        return;
    }
    ready_ = event.state == State::Ready;
    if (event.state == State::Ready) {
        tlsMetadata_ = event.tls;
        if (event.remote) {
            remoteEndpoint_ = Endpoint(*event.remote);
        }
    }
    if (stateHandler_) {
        // A copy, so the handler may replace itself.
        const StateHandler handler = stateHandler_;
        handler(event.state, event.error);
    }
}

} // namespace tavrin::net
