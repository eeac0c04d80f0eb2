#pragma once

#include "link/protocol/LinkTypes.h"
#include "link/transfer/FileHeader.h"
#include "link/transfer/FileReception.h"
#include "link/transfer/PartialFileWriter.h"
#include "link/transfer/StorageFailure.h"

#include <QString>
#include <QUuid>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace tavrin::link {

// A hidden partial file ".tavrin-vask-<UUID>.part" (mode 0600), made exclusively in its folder. Links of a
// role share that folder, so the file is locked for as long as this object lives: a link clearing the
// partial files an earlier run left knows it by the lock and leaves it. It is closed and deleted with
// this object unless its descriptor was taken; then the file is the taker's to delete.
class PartialFile {
public:
    // Null when the file cannot be made.
    static std::unique_ptr<PartialFile> create(const QString& folder);
    PartialFile(const PartialFile&) = delete;
    PartialFile& operator=(const PartialFile&) = delete;
    ~PartialFile();

    const QString& folder() const { return folder_; }
    const QString& path() const { return path_; }
    // Whether the path still names this file: not once the file, or its folder, was deleted or moved.
    bool isAtItsPath() const;
    // The caller owns the descriptor from now on; closing it keeps the lock, which goes with this object.
    int takeDescriptor() { return std::exchange(fd_, -1); }

private:
    PartialFile(QString folder, QString path, int fd, int lock)
        : folder_(std::move(folder)), path_(std::move(path)), fd_(fd), lock_(lock) {}

    QString folder_;
    QString path_;
    int fd_ = -1;
    int lock_ = -1; // a second descriptor of the same open file, which holds the lock
};

// The one file being received: a hidden partial file ".tavrin-vask-<UUID>.part" (mode 0600) that the
// chunks are appended to, published under the header's name once complete. Destroying it deletes the
// partial file unless it was published (bytes still waiting to be written are dropped), so an abandoned
// file leaves nothing behind.
class IncomingFile {
public:
    // `directory` is the role's base folder (the phone's Documents, the desktop's Downloads), created
    // when missing; nothing when the platform gives none, and then no partial file is made either.
    // `partialFolder` holds the partial file: the base folder itself on the mac role, the container's
    // tmp on the phone role (the same file system as Documents, so publishing is a rename). The chunks
    // of a file of more than one chunk are written on `worker`, smaller ones at once, which saves the
    // trips; syncing the file and publishing it run on `worker` whatever the size. Without a worker all
    // of it runs at once. A `spare` partial file made ahead in the same folder is used instead of a new one,
    // unless it is no longer at its path (its folder went away meanwhile).
    IncomingFile(const FileHeader& header, Role role, std::optional<QString> directory,
                 const QString& partialFolder, std::shared_ptr<SerialExecutor> worker = nullptr,
                 std::unique_ptr<PartialFile> spare = nullptr);
    IncomingFile(const IncomingFile&) = delete;
    IncomingFile& operator=(const IncomingFile&) = delete;
    ~IncomingFile();

    // The sender's name reduced to one visible file name component of at most 230 UTF-8 bytes (room for a
    // " (n)" within 255), keeping its extension, or `fallback` when nothing is left.
    static QString safeFilename(const QString& name, const QString& fallback);
    // "Photo" on the mac role, "File" on the phone role.
    static QString fallbackName(Role role);
    // Deletes the partial files in `folder` that no live reception holds (an earlier run left them);
    // returns how many.
    static int removeStalePartialFiles(const QString& folder);

    // Counts the bytes and queues them for writing while there is a partial file; after a write error
    // later chunks are only counted and finishWriting() fails.
    void append(const QByteArray& bytes) { append(bytes, bytes.size()); }
    // The first `length` bytes of `bytes` (the rest belongs to what follows), without a copy.
    void append(const QByteArray& bytes, qsizetype length);
    // Whether little enough waits to be written to take more chunks; else whenRoomToWrite() says when.
    bool hasRoomToWrite() const;
    // Runs `resume` on a later turn of the main thread once there is room (at once when there is).
    void whenRoomToWrite(std::function<void()> resume);
    // The partial file's path once every announced byte is written and the file closed cleanly. Only
    // once; the caller keeps this record alive until it resumes.
    Task<std::optional<QString>> finishWriting();
    // Records the publication; the event's confirmation time and batch end are the caller's to fill in.
    FileReception didPublish(const QString& path);
    // Places the finished file in the base folder under the safe name or the next free numbered one
    // (mac role), and syncs the folder. Interrupted when there is no partial file or folder, or the move
    // fails. The caller keeps this record alive until it resumes.
    Task<FileReception> publish();
    // finishWriting() and publish() in one trip to the worker; interrupted when either fails.
    Task<FileReception> finishAndPublish();
    // Once finishWriting() found no file to give: why this device could not make or write it; nothing
    // when it was not this device's doing (bytes still expected, the reception abandoned).
    const std::optional<StorageFailure>& storageFailure() const { return storageFailure_; }
    // The reception ended: a finishAndPublish() whose placing has not begun places nothing.
    void abandon();

    const QString& filename() const { return filename_; }
    const std::optional<QString>& directory() const { return directory_; }
    const std::optional<QString>& temporaryPath() const { return temporaryPath_; }
    const std::optional<QString>& savedPath() const { return savedPath_; }
    std::int64_t remaining() const { return remaining_; }
    const std::optional<QUuid>& previewID() const { return previewID_; }
    const std::optional<QUuid>& itemID() const { return itemID_; }
    bool isFinal() const { return isFinal_; }

private:
    void openPartialFile(std::unique_ptr<PartialFile> partial, PartialFileWriter::Writes writes);
    // The reception a placing came to.
    FileReception placed(const PartialFileWriter::Finished& finished);
    // Moves the partial file into place (on the worker): the path it took, or the errno of the failure.
    std::function<PartialFileWriter::Finished()> placing() const;

    QString filename_;
    std::optional<QString> directory_;
    std::optional<QString> temporaryPath_;
    // Kept for its lock until the file is published or deleted.
    std::unique_ptr<PartialFile> partial_;
    std::shared_ptr<SerialExecutor> worker_;
    std::unique_ptr<PartialFileWriter> writer_;
    bool written_ = false;
    std::int64_t remaining_ = 0;
    std::optional<QString> savedPath_;
    std::optional<QUuid> previewID_;
    std::optional<QUuid> itemID_;
    bool isFinal_ = true;
    std::optional<StorageFailure> storageFailure_;
};

} // namespace tavrin::link
