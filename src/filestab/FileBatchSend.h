#pragma once

#include "files/TavrinFileEntry.h"
#include "files/TavrinTransferSource.h"
#include "lift/LiftLink.h"
#include "link/protocol/LinkTypes.h"
#include "link/transfer/FileSending.h"
#include "platform/runtime/Async.h"

#include <QString>
#include <QUuid>
#include <functional>
#include <optional>
#include <vector>

namespace tavrin::link {
class TavrinLink;
}

namespace tavrin::filestab {

// One card of a file send: its id (the preview item and the item id the peer lands) and its file.
struct FileCard {
    QUuid id;
    files::TavrinFileEntry file;
};

// What a file batch needs of the link it goes through. Main thread only.
class FileBatchLink {
public:
    virtual ~FileBatchLink() = default;
    virtual link::Role role() const = 0;
    virtual link::Status status() const = 0;
    virtual bool supportsBatches() const = 0;
    // The link to the other phone rather than to the desktop.
    virtual bool phonePeer() const = 0;
    // As TavrinLink::sendFile and abortOutgoingBatch.
    virtual Task<std::optional<double>> sendFile(link::FileSend request, CancellationToken token) = 0;
    virtual void abortOutgoingBatch() = 0;
};

// A TavrinLink as a file batch's link; the link must outlive it.
class TavrinFileBatchLink final : public FileBatchLink {
public:
    explicit TavrinFileBatchLink(link::TavrinLink& link) : link_(link) {}
    link::Role role() const override;
    link::Status status() const override;
    bool supportsBatches() const override;
    bool phonePeer() const override;
    Task<std::optional<double>> sendFile(link::FileSend request, CancellationToken token) override;
    void abortOutgoingBatch() override;

private:
    link::TavrinLink& link_;
};

// Where a file is made readable for sending (the file library's staging).
using StageFile = std::function<Task<files::TransferSourcePtr>(files::TavrinFileEntry::ID, CancellationToken)>;

// Sends the cards as one batch: every file is staged before the first byte goes, then each is sent in
// order, the last one closing the batch. Any failure or cancellation aborts the link's open batch and
// is rethrown (a FileTransferFailure, the library's failure or CancellationError). Returns the last
// file's confirmation time; `sent` is told of each file the peer confirmed.
Task<std::optional<double>> sendFileBatch(std::vector<FileCard> cards, StageFile stage, FileBatchLink& link,
                                          std::function<void(const QUuid&, std::optional<double>)> sent,
                                          CancellationToken token);

// Whether a release toward a route may become a send, and why not. Refusals either ask for pairing
// setup (nothing shown) or carry the failure the queue shows.
struct SendGate {
    enum class Verdict { Send, Refused, OpenPhoneSetup, RequestSetup };
    Verdict verdict = Verdict::Send;
    std::optional<QString> failure;

    static SendGate check(const lift::LiftLink& link, bool toPhone, bool queueIdle);
};

// What a route's peer is told to update when it cannot take a batch.
QString updateText(bool toPhone);

// The spoken result of a send of `count` files.
QString sentAnnouncement(std::size_t count, bool toPhone);

} // namespace tavrin::filestab
