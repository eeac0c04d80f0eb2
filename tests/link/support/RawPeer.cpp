/*
 * Plays the far end of a link connection. The constructor installs a state handler and starts the
 * connection, the first Ready state begins a loop of one-byte reads, and the bytes pile up until a
 * test takes them. Both handlers hold a weak reference to a flag the destructor drops, so a
 * callback that arrives late leaves the destroyed peer alone.
 */
#include "RawPeer.h"

#include "link/protocol/FileMessage.h"

namespace tavrin::link::test {

RawPeer::RawPeer(LinkNetwork& network, const net::Endpoint& to, const TlsSettings& tls, Reads reads)
    : RawPeer(network.makeConnection(to, tls), reads) {}

RawPeer::RawPeer(std::shared_ptr<LinkConnection> accepted, Reads reads)
    : connection_(std::move(accepted)), reads_(reads) {
    std::weak_ptr<bool> alive = alive_;
    connection_->setStateHandler([this, alive](ConnectionState state, std::optional<net::Error>) {
        if (alive.expired()) {
            return;
        }
        lastState_ = state;
        if (state == ConnectionState::Ready && !ready_) {
            ready_ = true;
            if (reads_ == Reads::Everything) {
                readNext();
            }
        }
    });
    connection_->start();
}

std::unique_ptr<RawPeer> RawPeer::connectAsDesk(LinkNetwork& network, ManualScheduler& scheduler,
                                                const PairingKey& key, const Bundle& deskBundle,
                                                const std::optional<QString>& protocol) {
    TlsSettings tls = key.tlsSettings({}, deskBundle);
    if (protocol) {
        tls.applicationProtocols = {*protocol};
    }
    auto peer = std::make_unique<RawPeer>(
        network, net::ServiceEndpoint{{key.serviceName(), QStringLiteral("_tavrin-vask._tcp")}, {}}, tls);
    // Delivers the dial and handshake events before the snapshot goes out; the second run delivers
    // the snapshot itself.
    scheduler.runDue();
    // The explicit length keeps the leading zero byte, which would otherwise end the string.
    peer->send(QByteArray("\x00\x02", 2));
    scheduler.runDue();
    return peer;
}

RawPeer::~RawPeer() {
    // Dropped before the cancel, so a state change it causes finds the flag expired.
    alive_.reset();
    connection_->cancel();
}

QByteArray RawPeer::fileFrames(const FileHeader& header, const QByteArray& bytes) {
    const QByteArray json = encodeFileHeader(header).value_or(QByteArray());
    QByteArray frames = QByteArray(1, static_cast<char>(FileMessage::FileHeader)) +
                        bigEndian16(static_cast<std::uint16_t>(json.size())) + json;
    // Empty content yields the header frame alone; 70,000 bytes yield chunks of 65,536 and 4,464.
    for (qsizetype at = 0; at < bytes.size(); at += kFileChunkBytes) {
        frames += QByteArray(1, static_cast<char>(FileMessage::FileChunk)) + bytes.mid(at, kFileChunkBytes);
    }
    return frames;
}

void RawPeer::send(const QByteArray& bytes) {
    connection_->send(bytes, [](std::optional<net::Error>) {});
}

void RawPeer::cancel() {
    connection_->cancel();
}

void RawPeer::readNext() {
    std::weak_ptr<bool> alive = alive_;
    connection_->receive(1, [this, alive](const QByteArray& data, std::optional<net::Error> error) {
        if (alive.expired()) {
            return;
        }
        // Appended before the error is looked at, so bytes that come with the end of the stream
        // are kept.
        received_.append(data);
        if (error) {
            ended_ = true;
            return;
        }
        readNext();
    });
}

} // namespace tavrin::link::test
