#pragma once

#include "link/transfer/FileTransferError.h"
#include "link/transfer/TransferHost.h"
#include "platform/runtime/Async.h"
#include "platform/runtime/Lifetime.h"
#include "platform/runtime/SerialExecutor.h"

#include <QString>
#include <QUuid>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace tavrin::link {

class FileReceipt;
class OutgoingFileReader;

// One file to send and what the sender wants to hear about it.
struct FileSend {
    QString path;
    QString name; // as the receiver should call it; it makes the name safe itself
    bool allowEmpty = false;
    bool final = true; // a single file, or the last of a batch
    std::optional<QUuid> itemID;
    // Awaited after the file is opened and before anything is sent; throwing ends the send.
    std::function<Task<>()> onReadyToSend;
    // The byte count of each chunk the connection has taken.
    std::function<void(std::int64_t)> onChunkProcessed;
    // The confirmation time, just before the send returns it.
    std::function<void(std::optional<double>)> onSaved;
};

// The sending half of a link's file transfers: one file in flight, a header (sent in the turn of the
// first chunk) then chunks of 65,536 bytes read ahead by an `OutgoingFileReader` on a worker the sends
// share, the receiver's answer the send waits on, and the batch a series of sends makes. A batch is a
// series of sends whose last is final; a failed send ends the batch on the receiver. Main thread only.
class FileSending {
public:
    using ConnectionPtr = TransferHost::ConnectionPtr;

    // `relaxedReceiptLimit`: the receiver may take long to store a large file before it answers (a
    // desktop, or a phone-peer link).
    FileSending(FileSendingHost& host, bool relaxedReceiptLimit);
    // A send still waiting ends; it sees the sending gone and touches nothing of it.
    ~FileSending();
    FileSending(const FileSending&) = delete;
    FileSending& operator=(const FileSending&) = delete;

    // Sends one file and returns the media time at which the receiver lands it, or nothing when it gave
    // none. Throws FileTransferFailure, CancellationError when cancelled before the header went out, or
    // what opening the file or onReadyToSend threw.
    Task<std::optional<double>> send(FileSend request, CancellationToken token);
    // Tells the receiver that a partly delivered batch will not be completed.
    void abortBatch();

    // Whether a file or a batch is being sent.
    bool isActive() const { return outgoingFile_ != nullptr || sendingBatch_; }
    // Every byte of the file in flight is handed over and its answer is awaited.
    bool awaitsReceipt() const;
    // The header of the file in flight, when it still waits for its first chunk; it goes out only once.
    std::optional<QByteArray> takeUnsentHeader();
    // The file in flight has made no progress for too long at `time`.
    bool stalled(double time) const;

    // The receiver's answer to the file in flight: saved, with the landing time on the local clock
    // when it gave one, or failed.
    void saved(std::optional<double> confirmation);
    void saveFailed() { failOutgoingFile(FileTransferError::SaveFailed); }
    // The local drag was cleared: the batch it carried no longer counts as being sent.
    void localPreviewCleared();
    // The connection ended: the file in flight fails and the batch is over.
    void linkDisconnected();

private:
    struct OutgoingFile {
        std::shared_ptr<OutgoingFileReader> reader;
        std::shared_ptr<FileReceipt> receipt;
        std::function<void(std::int64_t)> onChunkProcessed;
        std::function<void(std::optional<double>)> onSaved;
        std::int64_t remaining = 0;
        double lastProgress = 0;
        // The header frame, until it goes out with the first chunk.
        QByteArray unsentHeader;
    };

    Task<std::optional<double>> transferFile(const FileSend& request,
                                             std::shared_ptr<OutgoingFileReader> reader,
                                             std::weak_ptr<LinkConnection> connection,
                                             const CancellationToken& token);
    void finishSend(const QUuid& reservation, bool final, bool succeeded);
    void sendNextFileChunk(const ConnectionPtr& connection);
    Task<> readFileChunk(std::weak_ptr<LinkConnection> connection, std::shared_ptr<OutgoingFileReader> reader,
                         std::int64_t count);
    // `frame` is a whole chunk frame: the type byte, then the bytes of the file.
    void sendFileChunk(const QByteArray& frame, const ConnectionPtr& connection);
    void failOutgoingFile(FileTransferError error);

    FileSendingHost& host_;
    const bool relaxedReceiptLimit_;
    std::unique_ptr<OutgoingFile> outgoingFile_;
    std::optional<QUuid> outgoingReservation_;
    bool sendingBatch_ = false;
    bool sentPartialBatch_ = false;
    // The worker the file readers of these sends share, made with the first send.
    std::shared_ptr<SerialExecutor> fileReadingWorker_;

    // Last: callbacks check it, and it ends before the members above go.
    Lifetime lifetime_;
};

} // namespace tavrin::link
