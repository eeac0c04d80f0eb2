#pragma once

#include "link/FileHeader.h"
#include "link/FileReception.h"
#include "link/LinkTypes.h"

#include <QString>
#include <QUuid>
#include <cstdint>
#include <optional>

namespace tavrin::link {

// The one file being received: a hidden partial file ".tavrin-vask-<UUID>.part" (mode 0600) that the
// chunks are appended to, published under the header's name once complete. Destroying it closes the
// partial file and deletes it unless it was published, so an abandoned file leaves nothing behind.
class IncomingFile {
public:
    // `directory` is the role's base folder (the phone's Documents, the desktop's Downloads), created
    // when missing; nothing when the platform gives none, and then no partial file is made either.
    // `partialFolder` holds the partial file: the base folder itself on the mac role, the container's
    // tmp on the phone role (the same file system as Documents, so publishing is a rename).
    IncomingFile(const FileHeader& header, Role role, std::optional<QString> directory,
                 const QString& partialFolder);
    IncomingFile(const IncomingFile&) = delete;
    IncomingFile& operator=(const IncomingFile&) = delete;
    ~IncomingFile();

    // The sender's name reduced to one visible file name component of at most 230 UTF-8 bytes, or
    // `fallback` when nothing is left.
    static QString safeFilename(const QString& name, const QString& fallback);
    // "Photo" on the mac role, "File" on the phone role.
    static QString fallbackName(Role role);
    // Deletes partial files an earlier run left in `folder`; returns how many.
    static int removeStalePartialFiles(const QString& folder);

    // Counts the bytes and writes them while the partial file is writable; a write error closes it, so
    // later chunks are only counted and finishWriting() fails.
    void append(const QByteArray& bytes);
    // The partial file's path once every announced byte is written and the file closed cleanly.
    std::optional<QString> finishWriting();
    // Records the publication; the event's confirmation time and batch end are the caller's to fill in.
    FileReception didPublish(const QString& path);
    // Places the finished file in the base folder under the safe name or the next free numbered one
    // (mac role). Interrupted when there is no partial file or folder, or the move fails.
    FileReception publish();

    const QString& filename() const { return filename_; }
    const std::optional<QString>& directory() const { return directory_; }
    const std::optional<QString>& temporaryPath() const { return temporaryPath_; }
    const std::optional<QString>& savedPath() const { return savedPath_; }
    std::int64_t remaining() const { return remaining_; }
    bool isWritable() const { return fd_ >= 0; }
    const std::optional<QUuid>& previewID() const { return previewID_; }
    const std::optional<QUuid>& itemID() const { return itemID_; }
    bool isFinal() const { return isFinal_; }

private:
    void createPartialFile(const QString& folder);
    void closeFile();

    QString filename_;
    std::optional<QString> directory_;
    std::optional<QString> temporaryPath_;
    int fd_ = -1;
    std::int64_t remaining_ = 0;
    std::optional<QString> savedPath_;
    std::optional<QUuid> previewID_;
    std::optional<QUuid> itemID_;
    bool isFinal_ = true;
};

} // namespace tavrin::link
