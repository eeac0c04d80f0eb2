#pragma once

#include "link/protocol/LinkTypes.h"
#include "link/transfer/FileReception.h"
#include "link/transfer/IncomingFileStore.h"
#include "link/transfer/PreviewArrival.h"
#include "link/transfer/SparePartialFile.h"
#include "link/transfer/TransferHost.h"
#include "platform/runtime/Async.h"
#include "platform/runtime/Lifetime.h"
#include "platform/runtime/SerialExecutor.h"

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tavrin::link {

class IncomingFile;

// The receiving half of a link's file transfers: the header and chunks the link's receive loop hands
// over, the finished file stored by role (the desktop's Downloads folder, the phone's photo or file
// library through an `IncomingFileStore`), the answer to the sender with a confirmation time on the
// peer's clock, the open batch and its deadline, and the `FileReception` events and `PreviewArrival`
// batches the interface shows. Main thread only.
class FileReceiving {
public:
    using ConnectionPtr = TransferHost::ConnectionPtr;

    // `folder`: where partial files are made (the desktop's Downloads, where they are published too,
    // or the phone's tmp). `store`: where the phone stores finished files; without it the phone answers
    // every file as failed.
    FileReceiving(FileReceivingHost& host, Role role, bool phonePeer, std::optional<QString> folder,
                  IncomingFileStore* store);
    // A store of a received file still going on ends; it sees the receiving gone and touches nothing.
    ~FileReceiving();
    FileReceiving(const FileReceiving&) = delete;
    FileReceiving& operator=(const FileReceiving&) = delete;

    // Removes the partial files of receptions an earlier run never finished.
    void removeStalePartialFiles() const;

    // A file is being received (header taken, not yet answered).
    bool fileOpen() const { return incomingFile_ != nullptr; }
    // Bytes of the open file are still to come.
    bool bytesRemain() const;
    // The open file arrived whole and is being stored before it is answered.
    bool storingWholeFile() const { return fileOpen() && !bytesRemain(); }
    bool batchOpen() const { return receivingBatch_; }
    bool isActive() const { return fileOpen() || receivingBatch_; }
    // The open batch's next header is overdue at `time`.
    bool nextFileOverdue(double time) const { return nextBatchFileBy_ && *nextBatchFileBy_ <= time; }

    // A header frame's JSON from `connection`. Drops the connection when it is no valid header; true
    // when the link goes on reading it.
    bool takeHeader(const QByteArray& json, const ConnectionPtr& connection);

    // How the next chunk is read: its bytes and, while more chunks follow, the type byte of the frame
    // after it (the sender writes chunk frames back to back, which saves that byte a receive of its own).
    struct ChunkRead {
        qsizetype count = 0;
        bool nextFrameFollows = false;
        std::size_t size() const { return static_cast<std::size_t>(count) + (nextFrameFollows ? 1 : 0); }
    };
    // Nothing when no open file expects bytes: the chunk is out of place.
    std::optional<ChunkRead> nextChunk() const;
    // Writes a chunk read as `read` says. While `connection` is current, `resume` runs with it once the
    // disk has room for more: at once, or when the writes have caught up (the peer is held back).
    void takeChunk(const QByteArray& bytes, const ChunkRead& read, const ConnectionPtr& connection,
                   std::function<void(const ConnectionPtr&)> resume);

    // The sender gave up the open batch (or its drag ended with no file open).
    void interruptBatch();
    // The connection ended: the reception and its batch end; whether a reception was open.
    bool linkDisconnected();

private:
    // The worker the receptions share: it writes large files, so the main thread does not wait on the
    // disk, and syncs and places every file.
    std::shared_ptr<SerialExecutor> fileWorker();
    void prepareSparePartialFile();
    // Once the last byte is written: publishes (desktop) or stores (phone), then answers the sender.
    Task<> finishReceiving(std::weak_ptr<LinkConnection> connection, std::shared_ptr<IncomingFile> file);
    Task<> storeOnPhone(std::weak_ptr<LinkConnection> connection, std::shared_ptr<IncomingFile> file,
                        QString path, CancellationToken token);
    void acknowledge(const FileReception& reception, const ConnectionPtr& connection);
    void publishArrivals(double at);

    FileReceivingHost& host_;
    const Role role_;
    const bool phonePeer_;
    const std::optional<QString> folder_;
    IncomingFileStore* const store_;

    std::shared_ptr<SerialExecutor> fileWritingWorker_;
    std::shared_ptr<IncomingFile> incomingFile_;
    // Made while an open batch waits for its next file, so that file's reception starts without making one.
    SparePartialFile sparePartialFile_;
    bool receivingBatch_ = false;
    std::optional<double> nextBatchFileBy_;
    std::vector<SavedPreview> savedPreviews_;
    std::unique_ptr<CancellationSource> incomingSave_;

    // Last: callbacks check it, and it ends before the members above go.
    Lifetime lifetime_;
};

} // namespace tavrin::link
