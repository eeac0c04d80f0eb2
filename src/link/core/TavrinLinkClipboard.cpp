// The clipboard exchange's place in the link: what it reads of the link, the frame it sends, and the
// reading of clipboard frames, in pieces of at most 64 KiB within 20 s.

#include "link/core/TavrinLink.h"

namespace tavrin::link {
namespace {

// Seconds for the whole payload, not for one piece: the deadline is worked out once, when the
// length has arrived, and handed on unchanged from piece to piece.
constexpr double kClipboardReadLimit = 20.0;
constexpr std::uint32_t kClipboardPieceBytes = 65536;

} // namespace

// Gives the clipboard exchange a narrow view of the link. It caches nothing: each answer is read
// through the reference at the time of the call, so a dropped connection or a changed pairing
// shows at once. The link has to outlive it.
class TavrinLink::ClipboardLinkHost final : public ClipboardHost {
public:
    explicit ClipboardLinkHost(TavrinLink& link) : link_(link) {}

    Role role() const override { return link_.role_; }
    bool sharingOnly() const override { return link_.sharingOnly_; }
    bool inShareSession() const override { return link_.shareSession_; }
    bool receivesTrustedFilesOnly() const override { return link_.receivesTrustedFilesOnly_; }
    bool isConnected() const override { return link_.status_ == Status::Connected; }
    bool hasConnection() const override { return link_.connection_ != nullptr; }
    bool supportsClipboardDrag() const override { return link_.capabilities_.clipboardDrag; }
    bool isTransferring() const override { return link_.isTransferring_; }
    std::optional<QString> pairingServiceName() const override {
        return link_.pairedKey_ ? std::optional(link_.pairedKey_->serviceName()) : std::nullopt;
    }
    double toPeerTime(double local) const override { return link_.peerClock_.toPeer(local); }
    double toLocalTime(double peer) const override { return link_.peerClock_.toLocal(peer, link_.now()); }
    // False means nothing was sent, either because there is no connection or because the payload
    // could not be framed. True means the frame was handed to send(), not that the peer has it.
    bool sendClipboardFrame(const QByteArray& payload) override {
        const auto frame = framed(FileMessage::Clipboard, payload);
        if (!link_.connection_ || !frame) {
            return false;
        }
        link_.send(*frame, link_.connection_);
        return true;
    }

private:
    TavrinLink& link_;
};

// The host has to exist first, as the exchange is built on a reference to it.
void TavrinLink::setUpClipboard() {
    clipboardHost_ = std::make_unique<ClipboardLinkHost>(*this);
    clipboard_ = std::make_unique<ClipboardExchange>(*clipboardHost_, environment_.scheduler,
                                                     environment_.pasteboard);
}

// Reads the length field, whose width comes from the same rule that bounds its value, then starts
// the piece loop with an empty buffer. The time limit starts when the length is in.
void TavrinLink::receiveClipboard(const ConnectionPtr& connection, const PairingKey& key) {
    const auto rule = *lengthRule(FileMessage::Clipboard);
    receive(connection, static_cast<std::size_t>(rule.width),
            [this, key, rule](const ConnectionPtr& current, const QByteArray& lengthBytes) {
                const auto length = readBigEndian(lengthBytes);
                // Checked before a byte of the payload is asked for, so a length outside the rule
                // costs no memory.
                if (!lengthInRange(rule, length)) {
                    disconnect();
                    return;
                }
                receiveClipboardPiece(current, key, std::make_shared<QByteArray>(), length,
                                      now() + kClipboardReadLimit);
            });
}

// Reads one piece and calls itself for the rest, appending to a buffer shared by the successive
// callbacks. A payload of 150000 bytes comes as 65536, 65536 and 18928 bytes, and is decoded once
// nothing remains.
void TavrinLink::receiveClipboardPiece(const ConnectionPtr& connection, const PairingKey& key,
                                       std::shared_ptr<QByteArray> payload, std::uint32_t remaining,
                                       double deadline) {
    const std::uint32_t count = std::min(remaining, kClipboardPieceBytes);
    receive(connection, count,
            [this, key, payload, remaining = remaining - count, deadline](const ConnectionPtr& current,
                                                                          const QByteArray& piece) {
                // Tested as each piece arrives and before it is kept, so a last piece that comes
                // too late also ends the connection instead of completing the message.
                if (now() >= deadline) {
                    disconnect();
                    return;
                }
                payload->append(piece);
                if (remaining > 0) {
                    receiveClipboardPiece(current, key, payload, remaining, deadline);
                    return;
                }
                const auto message = decodeClipboardMessage(*payload);
                if (!message) {
                    disconnect();
                    return;
                }
                clipboard_->handle(message.value());
                // Reading of the next message resumes after this one is handled, and only if the
                // connection still holds the link's slot; otherwise a replaced connection would go
                // on feeding the link.
                if (current == connection_) {
                    receiveMessage(current, key);
                }
            });
}

} // namespace tavrin::link
