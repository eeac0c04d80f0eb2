// Sending files: one file in flight, a header, chunks handed over one at a time, and the receiver's
// answer. A batch is a series of sends; a failed send ends the batch on the receiver.

#include "link/transfer/FileSending.h"

#include "link/protocol/FileMessage.h"
#include "link/transfer/FileHeader.h"
#include "link/transfer/FileReceipt.h"
#include "link/transfer/OutgoingFileReader.h"
#include "platform/runtime/MainThread.h"

#include <algorithm>
#include <utility>

namespace tavrin::link {
namespace {

constexpr double kStallLimit = 30.0;
// A desktop or phone receiver may take long to store a large file before it answers.
constexpr double kReceiptStallLimit = 120.0;

} // namespace

FileSending::FileSending(FileSendingHost& host, bool relaxedReceiptLimit)
    : host_(host), relaxedReceiptLimit_(relaxedReceiptLimit) {}

FileSending::~FileSending() {
    lifetime_.renew();
    if (outgoingFile_) {
        outgoingFile_->receipt->fail(FileTransferError::Disconnected);
    }
}

Task<std::optional<double>> FileSending::send(FileSend request, CancellationToken token) {
    token.checkCancellation();
    if (!host_.hasInteractivePhotoAccess() || !host_.connection()) {
        throw FileTransferFailure(FileTransferError::Disconnected);
    }
    const std::weak_ptr<LinkConnection> connection = host_.connection();
    if (outgoingFile_ || outgoingReservation_) {
        throw FileTransferFailure(FileTransferError::Busy);
    }
    const QUuid reservation = QUuid::createUuid();
    outgoingReservation_ = reservation;
    sendingBatch_ = true;
    host_.transferActivityChanged();

    const auto watch = lifetime_.watch();
    if (!fileReadingWorker_) {
        fileReadingWorker_ = std::make_shared<SerialExecutor>("outgoing-file");
    }
    // Each block the reader gives is a whole chunk frame: the type byte, then the file's bytes.
    auto reader = std::make_shared<OutgoingFileReader>(
        fileReadingWorker_, QByteArray(1, static_cast<char>(FileMessage::FileChunk)));
    std::optional<double> confirmation;
    std::exception_ptr error;
    try {
        auto transfer = transferFile(request, reader, connection, token);
        confirmation = co_await std::move(transfer);
    } catch (...) {
        error = std::current_exception();
    }
    reader->close();
    if (watch.alive()) {
        finishSend(reservation, request.final, !error);
    }
    if (error) {
        std::rethrow_exception(error);
    }
    co_return confirmation;
}

Task<std::optional<double>> FileSending::transferFile(const FileSend& request,
                                                      std::shared_ptr<OutgoingFileReader> reader,
                                                      std::weak_ptr<LinkConnection> connection,
                                                      const CancellationToken& token) {
    const auto watch = lifetime_.watch();
    // Without a callback between opening and the first read, the reader may start reading at once.
    const std::int64_t readAhead = request.onReadyToSend ? 0 : kFileChunkBytes;
    const std::int64_t size = co_await reader->open(request.path, request.allowEmpty, readAhead);
    if (!watch.alive()) {
        throw FileTransferFailure(FileTransferError::Disconnected);
    }
    token.checkCancellation();
    if (request.onReadyToSend) {
        auto ready = request.onReadyToSend();
        co_await std::move(ready);
        if (!watch.alive()) {
            throw FileTransferFailure(FileTransferError::Disconnected);
        }
        token.checkCancellation();
    }
    ConnectionPtr current = connection.lock();
    if (!host_.hasInteractivePhotoAccess() || !current || current != host_.connection()) {
        throw FileTransferFailure(FileTransferError::Disconnected);
    }
    if (outgoingFile_) {
        throw FileTransferFailure(FileTransferError::Busy);
    }

    FileHeader header{request.name, size, std::nullopt, std::nullopt, std::nullopt};
    header.previewID = host_.releasedPreviewID(); // the receiver lands the file from the released card
    if (host_.capabilities().filePreview) {
        header.final = request.final;
    }
    if (host_.capabilities().batches) {
        header.itemID = request.itemID;
    }
    const auto json = encodeFileHeader(header);
    if (!json) {
        throw FileTransferFailure(FileTransferError::ReadFailed);
    }

    // A cancelled send ends its connection: the receiver cannot tell a stopped file from a slow one.
    const OutgoingFileReader* readerID = reader.get();
    const auto registration = token.onCancel(lifetime_.guard([this, connection, readerID] {
        postToMain(lifetime_.guard([this, connection, readerID] {
            const ConnectionPtr live = host_.connection();
            if (live && connection.lock() == live && outgoingFile_ &&
                outgoingFile_->reader.get() == readerID) {
                host_.disconnect();
            }
        }));
    }));
    token.checkCancellation();

    auto receipt = std::make_shared<FileReceipt>();
    outgoingFile_ = std::make_unique<OutgoingFile>(
        OutgoingFile{reader, receipt, request.onChunkProcessed, request.onSaved, size, host_.now()});
    host_.transferActivityChanged();
    QByteArray frame(1, static_cast<char>(FileMessage::FileHeader));
    frame += bigEndian16(static_cast<std::uint16_t>(json->size()));
    frame += *json;
    if (size > 0) {
        outgoingFile_->unsentHeader = frame; // sent with the first chunk
        sendNextFileChunk(current);
    } else {
        host_.send(frame, current);
    }
    // The wait keeps no connection alive: the answer may come after the link and its network are gone.
    current.reset();

    const std::optional<double> confirmation = co_await receipt->wait();
    if (watch.alive()) {
        sentPartialBatch_ = request.final ? false : host_.capabilities().filePreview;
    }
    co_return confirmation;
}

void FileSending::finishSend(const QUuid& reservation, bool final, bool succeeded) {
    if (outgoingReservation_ != reservation) {
        return;
    }
    outgoingReservation_.reset();
    if (succeeded && !final) {
        return; // the batch goes on with the next call
    }
    sendingBatch_ = false;
    host_.transferActivityChanged();
    if (!succeeded) {
        abortBatch();
    }
}

void FileSending::abortBatch() {
    if (!sentPartialBatch_) {
        return;
    }
    sentPartialBatch_ = false;
    sendingBatch_ = false;
    host_.transferActivityChanged();
    const ConnectionPtr connection = host_.connection();
    if (!connection) {
        return;
    }
    if (host_.capabilities().batches) {
        host_.send(QByteArray(1, static_cast<char>(FileMessage::BatchInterrupted)), connection);
    } else if (!host_.hasLocalPreview()) {
        // Such a peer ends its batch only with the connection, or when the preview is cleared.
        host_.disconnect();
    }
}

void FileSending::sendNextFileChunk(const ConnectionPtr& connection) {
    if (!outgoingFile_ || outgoingFile_->remaining < 1) {
        return; // everything is handed over; the receipt is awaited
    }
    detach(readFileChunk(connection, outgoingFile_->reader,
                         std::min(outgoingFile_->remaining, kFileChunkBytes)));
}

Task<> FileSending::readFileChunk(std::weak_ptr<LinkConnection> connection,
                                  std::shared_ptr<OutgoingFileReader> reader, std::int64_t count) {
    const auto watch = lifetime_.watch();
    std::optional<QByteArray> frame;
    try {
        frame = co_await reader->read(count);
    } catch (const std::exception&) {
        // Told apart below: a failed read is a missing chunk.
    }
    if (!watch.alive()) {
        co_return;
    }
    const ConnectionPtr current = connection.lock();
    if (!current || current != host_.connection() || !outgoingFile_ || outgoingFile_->reader != reader) {
        co_return;
    }
    if (host_.receivesTrustedFilesOnly()) {
        host_.disconnect();
        co_return;
    }
    if (!frame || frame->size() != count + 1) {
        // Never let the receiver take a shorter file for the announced one.
        failOutgoingFile(FileTransferError::ReadFailed);
        host_.disconnect();
        co_return;
    }
    sendFileChunk(*frame, current);
}

void FileSending::sendFileChunk(const QByteArray& frame, const ConnectionPtr& connection) {
    const std::int64_t bytes = frame.size() - 1;
    // The first chunk carries the header in front, so both go out in one write.
    const QByteArray frames = outgoingFile_->unsentHeader.isEmpty()
                                  ? frame
                                  : std::exchange(outgoingFile_->unsentHeader, {}) + frame;
    outgoingFile_->remaining -= bytes;
    const std::weak_ptr<LinkConnection> weak = connection;
    const std::shared_ptr<OutgoingFileReader> reader = outgoingFile_->reader;
    connection->send(frames, lifetime_.guard([this, weak, reader, bytes](std::optional<net::Error> error) {
        const ConnectionPtr current = weak.lock();
        if (!current || current != host_.connection() || !outgoingFile_ || outgoingFile_->reader != reader) {
            return;
        }
        if (error) {
            host_.disconnect();
            return;
        }
        outgoingFile_->lastProgress = host_.now();
        if (outgoingFile_->onChunkProcessed) {
            outgoingFile_->onChunkProcessed(bytes);
        }
        sendNextFileChunk(current);
    }));
}

bool FileSending::awaitsReceipt() const {
    return outgoingFile_ && outgoingFile_->remaining == 0;
}

std::optional<QByteArray> FileSending::takeUnsentHeader() {
    if (!outgoingFile_ || outgoingFile_->unsentHeader.isEmpty()) {
        return std::nullopt;
    }
    return std::exchange(outgoingFile_->unsentHeader, {});
}

void FileSending::localPreviewCleared() {
    sendingBatch_ = false;
    host_.transferActivityChanged();
}

void FileSending::linkDisconnected() {
    failOutgoingFile(FileTransferError::Disconnected);
    sendingBatch_ = false;
    sentPartialBatch_ = false;
    outgoingReservation_.reset();
}

void FileSending::saved(std::optional<double> confirmation) {
    const std::unique_ptr<OutgoingFile> file = std::move(outgoingFile_);
    if (!file) {
        return;
    }
    host_.transferActivityChanged();
    if (file->onSaved) {
        file->onSaved(confirmation);
    }
    file->receipt->succeed(confirmation);
}

void FileSending::failOutgoingFile(FileTransferError error) {
    if (const std::unique_ptr<OutgoingFile> file = std::move(outgoingFile_)) {
        host_.transferActivityChanged();
        file->receipt->fail(error);
    }
}

bool FileSending::stalled(double time) const {
    if (!outgoingFile_) {
        return false;
    }
    const bool awaitsReceipt = outgoingFile_->remaining == 0;
    const double limit = awaitsReceipt && relaxedReceiptLimit_ ? kReceiptStallLimit : kStallLimit;
    return time - outgoingFile_->lastProgress >= limit;
}

} // namespace tavrin::link
