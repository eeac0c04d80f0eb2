#pragma once

#include "platform/net/Endpoint.h"
#include "platform/net/Error.h"
#include "platform/net/Parameters.h"
#include "platform/runtime/Lifetime.h"

#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

namespace tavrin::dnssd {
class Resolve;
}

namespace tavrin::net {

class Listener;
class Network;
namespace io {
class ConnectionCore;
struct ConnectionEvent;
} // namespace io

// One TCP or TLS connection, used on the main thread. Every callback runs on the main thread, never inside
// the call that caused it, and never after the Connection is destroyed.
//
// States after start(): Preparing, then Ready, or Waiting(error) when the peer could not be reached
// (refused, unreachable, service not resolved; the connection stays waiting and does not retry), or
// Failed(error) when the handshake fails or the connection breaks. After cancel() the only state still
// delivered is Cancelled, always, once.
class Connection {
public:
    enum class State { Preparing, Ready, Waiting, Failed, Cancelled };
    using StateHandler = std::function<void(State, std::optional<Error>)>;
    // Empty error: the connection has taken the bytes. While it is ready and they fit in its send buffer
    // (1 MiB of unwritten bytes, before the kernel's), that is on the next turn; otherwise once enough of
    // what is ahead of them is handed to the kernel that they fit. Either way they go out in order, and a
    // failure later shows in the state.
    using SendCompletion = std::function<void(std::optional<Error>)>;
    // Success is exactly the requested count of bytes. Anything else is a failure for the caller: fewer
    // bytes (possibly none) with `endOfStream` when the peer closed, or with `error` when the connection
    // failed or was cancelled.
    using ReceiveCompletion =
        std::function<void(QByteArray data, bool endOfStream, std::optional<Error> error)>;

    // Unstarted. A service endpoint needs the network's discovery backend.
    Connection(Network& network, Endpoint endpoint, Parameters parameters);
    // Cancels, as cancel() does.
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // The endpoint dialled, or for an accepted connection the peer's address.
    const Endpoint& endpoint() const { return endpoint_; }

    // An empty handler silences the events still to come.
    void setStateHandler(StateHandler handler);
    void start();

    // Sends go out in call order, each one's bytes together. Several may be outstanding; they are sent
    // once the connection is ready. `completion` may be empty.
    void send(QByteArray data, SendCompletion completion);
    // Reads exactly `count` bytes. Receives complete in call order, one at a time; bytes already read
    // ahead complete several in one turn.
    void receive(std::size_t count, ReceiveCompletion completion);

    // Graceful and idempotent: sends already made still go out, then TLS close_notify and a TCP FIN
    // (never a reset), so the peer reads everything and then the end of the stream. Receives still
    // waiting fail.
    void cancel();

    // From Ready on. None on plain TCP.
    const std::optional<TlsMetadata>& tlsMetadata() const { return tlsMetadata_; }
    // From Ready on; from the start for an accepted connection. IPv4-mapped IPv6 addresses come as IPv4.
    const std::optional<Endpoint>& remoteEndpoint() const { return remoteEndpoint_; }

private:
    friend class Listener;
    enum class Origin { Dialled, Accepted };
    Connection(Network& network, Endpoint endpoint, std::shared_ptr<io::ConnectionCore> core, Origin origin);

    void resolveAndConnect();
    void onEvent(const io::ConnectionEvent& event);
    template <class F> void onIo(F work);

    struct PendingReceive {
        std::size_t count = 0;
        ReceiveCompletion completion;
    };
    void onData(QByteArray data, bool endOfStream, std::optional<Error> error);
    bool takesSendAtOnce(std::size_t bytes) const;
    void scheduleServing();
    void serveReceives();
    QByteArray takeBuffered(std::size_t count);
    QByteArray takeFromFrontPiece(qsizetype count);
    void reportConsumption();
    void announceWanted(std::size_t bytes);
    void announceReceiveEnds();
    void failReceives(const Error& error);

    Network& network_;
    Endpoint endpoint_;
    Origin origin_;
    std::shared_ptr<io::ConnectionCore> core_;
    std::unique_ptr<dnssd::Resolve> resolve_;
    StateHandler stateHandler_;
    std::optional<TlsMetadata> tlsMetadata_;
    std::optional<Endpoint> remoteEndpoint_;
    bool started_ = false;
    bool cancelled_ = false;

    // Sending: the core counts the bytes not yet written; sends whose completion waits for room in the
    // send buffer (the later ones wait too, so completions keep their order) are counted here.
    bool ready_ = false;
    int sendsAwaitingRoom_ = 0;

    // Receiving: what the I/O side read ahead, served to the receives in order. Completions run from
    // serveReceives(), so bytes already here reach a reader that asks a little at a time in one turn.
    std::deque<PendingReceive> receives_;
    std::deque<QByteArray> buffered_;
    qsizetype frontOffset_ = 0;
    std::size_t bufferedBytes_ = 0;
    std::size_t unreportedConsumption_ = 0;
    std::size_t announcedWanted_ = 0;
    // Bytes taken from the buffer so far: where in the stream the first waiting receive begins.
    std::uint64_t consumedOffset_ = 0;
    std::uint64_t announcedFirstEnd_ = 0;
    bool endOfStream_ = false;
    std::optional<Error> streamError_;
    bool serving_ = false;
    bool servingScheduled_ = false;

    Lifetime lifetime_;
};

} // namespace tavrin::net
