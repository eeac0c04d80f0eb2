#pragma once

#include "platform/net/Connection.h"
#include "platform/net/Endpoint.h"
#include "platform/net/Error.h"
#include "platform/net/Parameters.h"
#include "platform/net/io/Channel.h"
#include "platform/net/io/Dialer.h"
#include "platform/net/io/HandshakeMeter.h"
#include "platform/net/io/HandshakeQuota.h"
#include "platform/net/io/IoThread.h"
#include "platform/net/io/TlsContext.h"

#include <QByteArray>
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/steady_timer.hpp>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tavrin::net::io {

// A state change, as the main-thread Connection learns it.
struct ConnectionEvent {
    Connection::State state = Connection::State::Preparing;
    std::optional<Error> error;
    std::optional<TlsMetadata> tls;
    std::optional<HostPort> remote;
};

// The I/O-thread side of a Connection: dialling, the handshake, the send and receive queues and the
// graceful close. Pending Asio operations keep it alive. Apart from construction, every member is called
// on the I/O thread; events and completions are posted to the main thread.
class ConnectionCore : public std::enable_shared_from_this<ConnectionCore>, public Abortable, public HandshakeHolder {
public:
    using EventSink = std::function<void(const ConnectionEvent&)>;
    // Received bytes in order, then once the end of the stream or its failure (data may be empty), with
    // when they were handed off.
    using DataSink = std::function<void(QByteArray data, bool endOfStream, std::optional<Error> error,
                                        std::chrono::steady_clock::time_point handedOffAt)>;

    static std::shared_ptr<ConnectionCore> outgoing(IoThread& io, const Parameters& parameters);
    // `serverContext` null for plain TCP.
    // `ticket` is held until the handshake ends; `meter` follows the handshake from the accept on.
    static std::shared_ptr<ConnectionCore> accepted(IoThread& io, asio::ip::tcp::socket socket,
                                                    std::shared_ptr<const TlsContext> serverContext,
                                                    std::unique_ptr<HandshakeQuota::Ticket> ticket,
                                                    std::shared_ptr<HandshakeMeter> meter);

    ConnectionCore(asio::io_context& io, std::optional<asio::ip::tcp::socket> accepted,
                   std::optional<TlsOptions> tls, std::shared_ptr<const TlsContext> tlsContext, bool noDelay);

    // The sinks run on the main thread. A connection that failed before it had a sink (a handshake made
    // to give way before the main thread took it over) reports the failure to it.
    void setSink(EventSink sink);
    void setDataSink(DataSink sink) { dataSink_ = std::move(sink); }

    // Dialled connections: prepare(), then connect() with where to go, or unreachable() when the main
    // side could not find out.
    void prepare();
    void connect(std::vector<HostPort> candidates);
    void unreachable(Error reason);
    // Accepted connections.
    void startAccepted();

    // `completion` runs on the main thread once the bytes not yet written up to the end of these fit in
    // the send buffer (at once when they already do), or once they failed; without one, nothing is
    // posted. Either way the bytes count as unwritten until they are written.
    void send(QByteArray data, Connection::SendCompletion completion);
    // Bytes given to send() (counted from the main thread before the call) and not yet written or
    // failed. Any thread.
    void addUnwritten(std::size_t bytes) { unwritten_.fetch_add(bytes, std::memory_order_relaxed); }
    std::size_t unwritten() const { return unwritten_.load(std::memory_order_relaxed); }
    // Unwritten bytes a connection holds ahead of the kernel's buffers: a send that fits completes at
    // once, one that does not once enough of what is ahead of it is written.
    static constexpr std::size_t kSendBufferLimit = 1024 * 1024;
    // Plaintext that may wait unused on the main side before reading pauses, unless a receive waits for
    // more (wanted()).
    static constexpr std::size_t kReadAheadLimit = 4 * 1024 * 1024;

    // The main side has used `bytes` of what the data sink delivered, which makes room to read ahead.
    void consumed(std::size_t bytes);
    // A receive on the main side waits until it holds `bytes` (0: none waits for more than the limit).
    void wanted(std::size_t bytes);
    // How far ahead of what was read a receive must end to be read into a buffer of its own; nearer
    // ends are read ahead with what follows them.
    static constexpr std::uint64_t kFillingReadMinimum = 16 * 1024;
    // Where in the stream the receives waiting on the main side end. A read up to the next of them fills
    // a receive with a buffer of its own, which the main side takes without copying.
    void receivesEndAt(std::deque<std::uint64_t> offsets);
    void cancel();
    void abort() override;

    // An accepted connection's handshake so far; nothing for a dialled one. Any thread.
    HandshakeProgress handshakeProgress() const override;
    // Fails an accepted connection that has not finished its handshake.
    void dropHandshake() override;

private:
    enum class Phase { Idle, Connecting, Handshaking, Ready, Waiting, Failed, Cancelled };

    struct PendingSend {
        QByteArray data;
        Connection::SendCompletion completion;
        std::uint64_t end = 0; // where its bytes end in the stream
    };

    void emit(Connection::State state, std::optional<Error> error = std::nullopt);
    void onDialled(std::variant<asio::ip::tcp::socket, Error> result);
    void startHandshake(asio::ip::tcp::socket socket);
    void becomeReady();
    void enterWaiting(Error error);
    void fail(Error error);

    void pumpSends();
    void onWritten(std::optional<Error> error);
    void completeSendsThatFit();
    void readAhead();
    void onRead(std::size_t bytes, bool endOfStream, std::optional<Error> error);
    void endStream(bool endOfStream, std::optional<Error> error);
    void failPending(const Error& error);

    void finishClosing();
    void onFinished(std::optional<Error> error);
    void drain();
    void closeSocket();

    std::optional<TlsOptions> tls_;
    std::shared_ptr<const TlsContext> tlsContext_;
    EventSink sink_;
    DataSink dataSink_;
    Phase phase_ = Phase::Idle;
    Error failure_;

    // Until the handshake starts: the accepted socket, or the dialler of an outgoing connection.
    std::optional<asio::ip::tcp::socket> accepted_;
    std::shared_ptr<Dialer> dialer_;
    std::shared_ptr<Channel> channel_;
    std::unique_ptr<HandshakeQuota::Ticket> handshakeTicket_;
    std::shared_ptr<HandshakeMeter> handshakeMeter_; // accepted connections; set before the core is shared

    std::atomic<std::size_t> unwritten_{0};
    std::deque<PendingSend> sends_;
    // How many sends at the front of sends_ are known to fit in the send buffer (their completions
    // posted), so each check goes on from the first one not yet seen to fit.
    std::size_t sendsFitting_ = 0;
    std::vector<QByteArray> writingData_;
    std::vector<Connection::SendCompletion> writingCompletions_;
    std::size_t writingBytes_ = 0;
    bool writing_ = false;
    // Bytes given to send() so far, and of them written.
    std::uint64_t queuedEnd_ = 0;
    std::uint64_t writtenEnd_ = 0;

    // Reading ahead of the receives: bytes are read whenever the main side holds less than a limit of
    // them unused, so a reader asking for a few bytes at a time finds them there (and TLS decrypts in the
    // meantime). The peer is still held back once the limit is reached. `reading_` is the buffer being
    // read into; after a small read it stays for the next one.
    QByteArray reading_;
    bool readInProgress_ = false;
    std::size_t unconsumed_ = 0;
    std::size_t wanted_ = 0;
    std::uint64_t readOffset_ = 0;
    std::deque<std::uint64_t> receiveEnds_;
    bool readFills_ = false;
    bool streamEnded_ = false;

    // Closing after cancel() on a ready connection: flush, finish our direction, then read until the peer
    // ends its own (closing with unread input would reset), within a time limit.
    bool closing_ = false;
    bool finishing_ = false;
    bool halfClosed_ = false;
    bool peerEnded_ = false;
    asio::steady_timer lingerTimer_;
    std::vector<char> drainBuffer_;
};

} // namespace tavrin::net::io
