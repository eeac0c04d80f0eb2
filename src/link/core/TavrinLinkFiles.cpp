// The file transfers' place in the link: what the sending and receiving components read of the link
// and ask of it, and the reading of their frames (headers, chunks, answers) in the receive loop.

#include "link/core/TavrinLink.h"
#include "link/transfer/IncomingFile.h"

#include <bit>
#include <cmath>

namespace tavrin::link {
namespace {

// The first byte ends up as the most significant one. The cast to an unsigned byte matters: a byte
// of 0x80 or more would otherwise be sign-extended where char is signed, and would overwrite the
// bits gathered so far. The bytes 3F F0 followed by six zeros give 0x3FF0000000000000, which is
// 1.0. The caller must pass exactly 8 bytes, since a shorter array leaves the upper bits zero.
double readBigEndianDouble(const QByteArray& bytes) {
    std::uint64_t bits = 0;
    for (const char byte : bytes) {
        bits = (bits << 8) | static_cast<std::uint8_t>(byte);
    }
    return std::bit_cast<double>(bits);
}

} // namespace

// Gives the two transfer components a narrow view of the link. It keeps no state of its own and
// reads the link on each call, so an answer can change between two calls, for instance when the
// connection is replaced.
class TavrinLink::TransferLinkHost final : public FileSendingHost, public FileReceivingHost {
public:
    explicit TransferLinkHost(TavrinLink& link) : link_(link) {}

    double now() const override { return link_.now(); }
    ConnectionPtr connection() const override { return link_.connection_; }
    const Capabilities& capabilities() const override { return link_.capabilities_; }
    bool receivesTrustedFilesOnly() const override { return link_.receivesTrustedFilesOnly_; }
    bool hasInteractivePhotoAccess() const override { return link_.hasInteractivePhotoAccess(); }
    void send(const QByteArray& frames, const ConnectionPtr& connection) override {
        link_.send(frames, connection);
    }
    void disconnect() override { link_.disconnect(); }
    void transferActivityChanged() override { link_.updateTransferActivity(); }

    std::optional<QUuid> releasedPreviewID() const override {
        const auto& preview = link_.outgoingPreview_.preview();
        // A preview that is still being dragged gives no ID; it counts from the moment it has a
        // release time.
        return preview && preview->releasedAt ? std::optional(preview->id) : std::nullopt;
    }
    bool hasLocalPreview() const override { return link_.outgoingPreview_.preview().has_value(); }

    bool inShareSession() const override { return link_.shareSession_; }
    std::optional<TavrinFilePreview> previewFor(const IncomingFile& file) const override {
        return link_.previewFor(file);
    }
    bool hasRoute() const override { return link_.incomingRoute_.has_value(); }
    void routeBatch(Destination destination) override { link_.routeIncomingBatch(destination); }
    void forgetRoute() override { link_.incomingRoute_.reset(); }
    void clearRemotePreview() override { link_.setRemoteFilePreview(std::nullopt); }
    void showRemainingStack(TavrinFilePreview rest) override {
        if (rest.items.empty()) {
            // The mark is set before the preview because setRemoteFilePreview() ends in
            // presentRemoteDrag(), which compares the two. It survives that call only if the
            // preview's ID stays the same, as a change of ID clears it.
            link_.incomingPreview_.emptyStack = rest.id; // a stack left empty is no longer drawn
        }
        link_.setRemoteFilePreview(std::move(rest));
    }
    void expectLandingImage(const QUuid& itemID, const QUuid& previewID) override {
        // The picture expected here comes in through the ItemImage case of handlePreview().
        link_.remotePreview_.expectImage(itemID, previewID);
    }
    double toPeerTime(double local) const override { return link_.peerClock_.toPeer(local); }
    void receptionEvent(const FileReception& reception) override { Q_EMIT link_.receptionEvent(reception); }
    void arrived(const std::vector<PreviewArrival>& arrivals) override { Q_EMIT link_.batches(arrivals); }
    void photoFallback(const QString& name, bool permissionDenied) override {
        Q_EMIT link_.photoFallback(name, permissionDenied);
    }

private:
    TavrinLink& link_;
};

void TavrinLink::setUpTransfers() {
    auto host = std::make_unique<TransferLinkHost>(*this);
    // A desktop or phone receiver may take long to store a large file before it answers.
    fileSending_ = std::make_unique<FileSending>(*host, role_ == Role::Mac || phonePeer_);
    // Partial files are made in the desktop's Downloads (where they are published too), or the phone's tmp.
    fileReceiving_ = std::make_unique<FileReceiving>(*host, role_, phonePeer_,
                                                     role_ == Role::Mac ? environment_.downloadsFolder
                                                                        : environment_.temporaryFolder,
                                                     environment_.incomingFileStore);
    // Moving the pointer leaves the host at the same address, so the reference given to both
    // components above stays valid. The link must keep the host for as long as they use it.
    transferHost_ = std::move(host);
}

Task<std::optional<double>> TavrinLink::sendFile(FileSend request, CancellationToken token) {
    return fileSending_->send(std::move(request), std::move(token));
}

void TavrinLink::abortOutgoingBatch() {
    fileSending_->abortBatch();
}

// The body depends on the type and the capabilities: a failure has none, a success has none
// without filePreview, and with it a success carries an 8-byte time. Both sides must agree on
// this, or the next type byte would be read from the wrong place.
void TavrinLink::receiveFileReceipt(const ConnectionPtr& connection, const PairingKey& key,
                                    FileMessage type) {
    if (type == FileMessage::FileSaveFailed) {
        fileSending_->saveFailed();
        receiveMessage(connection, key);
        return;
    }
    if (!capabilities_.filePreview) {
        fileSending_->saved(std::nullopt);
        receiveMessage(connection, key);
        return;
    }
    receive(connection, 8, [this, key](const ConnectionPtr& current, const QByteArray& bytes) {
        const double peerTime = readBigEndianDouble(bytes);
        // NaN and infinity are valid bit patterns of a double but would spoil the clock arithmetic
        // below, so they end the link.
        if (!std::isfinite(peerTime)) {
            disconnect();
            return;
        }
        fileSending_->saved(peerClock_.confirmationToLocal(peerTime, now()));
        if (current == connection_) {
            receiveMessage(current, key);
        }
    });
}

void TavrinLink::receiveFileHeader(const ConnectionPtr& connection, const PairingKey& key) {
    receiveLengthPrefixed(connection, FileMessage::FileHeader,
                          [this, key](const ConnectionPtr& current, const QByteArray& json) {
                              // A header that is not taken stops the loop here, with no further
                              // read started by this method.
                              if (fileReceiving_->takeHeader(json, current)) {
                                  receiveMessage(current, key);
                              }
                          });
}

// While more chunks follow, a chunk is read together with the type byte of the next frame, which is then
// handled as if read on its own.
void TavrinLink::receiveFileChunk(const ConnectionPtr& connection, const PairingKey& key) {
    const auto read = fileReceiving_->nextChunk();
    if (!read) {
        disconnect();
        return;
    }
    // The handler keeps its own copy of the read plan, because the local one is gone by the time
    // the bytes arrive.
    receive(connection, read->size(),
            [this, key, read = *read](const ConnectionPtr& current, const QByteArray& bytes) {
                // The extra byte lies just past the chunk: with a count of 4096 it is bytes[4096],
                // the 4097th byte. The chunk itself is only the first read.count bytes.
                const std::optional<std::uint8_t> nextType =
                    read.nextFrameFollows ? std::optional(static_cast<std::uint8_t>(bytes[read.count]))
                                          : std::nullopt;
                // Reading goes on only when takeChunk() calls the continuation, so the next frame
                // waits until the receiver is done with this chunk.
                fileReceiving_->takeChunk(bytes, read, current,
                                          [this, key, nextType](const ConnectionPtr& live) {
                                              continueAfterChunk(live, key, nextType);
                                          });
            });
}

void TavrinLink::continueAfterChunk(const ConnectionPtr& connection, const PairingKey& key,
                                    std::optional<std::uint8_t> nextType) {
    // This type byte has already left the stream. Calling receiveMessage() here would take the
    // first byte of the frame's body for a type.
    if (nextType) {
        dispatchFrame(connection, key, *nextType);
    } else {
        receiveMessage(connection, key);
    }
}

void TavrinLink::routeIncomingBatch(Destination destination) {
    // The route is stored before the signal and the redraw, since canPresentRemoteDrag() on the
    // phone looks at it. A slot of the signal may change the drag, so callers must look at it
    // again afterwards.
    incomingRoute_ = destination;
    Q_EMIT receiving(destination);
    presentRemoteDrag();
}

bool TavrinLink::endTransfers() {
    fileSending_->linkDisconnected();
    // Kept until the end because the activity is updated only after both directions have been told
    // of the disconnect.
    const bool receptionOpen = fileReceiving_->linkDisconnected();
    updateTransferActivity();
    return receptionOpen;
}

} // namespace tavrin::link
