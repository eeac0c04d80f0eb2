#pragma once

#include "link/connection/LinkNetwork.h"
#include "link/transfer/FileHeader.h"
#include "platform/runtime/Scheduler.h"
#include "platform/settings/Bundle.h"

#include <QByteArray>
#include <memory>
#include <optional>

namespace tavrin::link::test {

// The far end of a link connection driven byte by byte by a test: it dials, records every byte and
// state it sees, and sends what the test tells it to.
class RawPeer {
public:
    // Whether the peer reads what it is sent (byte by byte) or leaves it unread, as a peer that only
    // talks does; reading every byte is most of the cost of a fuzzer's run.
    enum class Reads { Everything, Nothing };

    RawPeer(LinkNetwork& network, const net::Endpoint& to, const TlsSettings& tls,
            Reads reads = Reads::Everything);
    // The far end of a connection a test's listener accepted, started here.
    explicit RawPeer(std::shared_ptr<LinkConnection> accepted, Reads reads = Reads::Everything);
    ~RawPeer();

    // The desktop peer of the phone link listening under `key`: dialled, then its first snapshot sent,
    // which makes the link connected. It offers the given application protocol only, else all of ours.
    static std::unique_ptr<RawPeer> connectAsDesk(LinkNetwork& network, ManualScheduler& scheduler,
                                                  const PairingKey& key, const Bundle& deskBundle,
                                                  const std::optional<QString>& protocol = std::nullopt);

    // The frames that send one file as `header` announces it: the header frame, then chunk frames of at
    // most 65,536 bytes each. A test may send them in parts, to leave the file open at any byte.
    static QByteArray fileFrames(const FileHeader& header, const QByteArray& bytes);

    void send(const QByteArray& bytes);
    void cancel();

    bool isReady() const { return ready_; }
    bool endedStream() const { return ended_; }
    std::optional<ConnectionState> lastState() const { return lastState_; }
    std::optional<TlsMetadata> tlsMetadata() const { return connection_->tlsMetadata(); }
    const QByteArray& received() const { return received_; }
    // Takes what was received so far.
    QByteArray takeReceived() { return std::exchange(received_, QByteArray()); }

private:
    void readNext();

    std::shared_ptr<LinkConnection> connection_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    QByteArray received_;
    std::optional<ConnectionState> lastState_;
    Reads reads_;
    bool ready_ = false;
    bool ended_ = false;
};

} // namespace tavrin::link::test
