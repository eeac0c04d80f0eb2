#pragma once

#include "SharePayload.h"
#include "platform/runtime/Descriptors.h"

#include <QString>
#include <atomic>
#include <memory>
#include <optional>

namespace tavrin::share {

// The private folder one share's files are staged in, "TavrinShare-<UUID>" under the data folder's tmp.
// Every file gets a subfolder of its own, so equal names never collide and none is renamed. The folder
// and everything in it are removed when the workspace goes. While it lives, the workspace holds a lock
// on its folder; the lock ends with the process, so a share that was killed leaves a folder nobody
// holds, and the next workspace made in the same place removes it.
class ShareWorkspace {
public:
    // Removes the folders of shares that ended without removing them, then makes a new one. Throws
    // ShareError when the folder cannot be made. Any thread.
    static std::shared_ptr<ShareWorkspace> create(const QString& temporaryFolder);
    ~ShareWorkspace();
    ShareWorkspace(const ShareWorkspace&) = delete;
    ShareWorkspace& operator=(const ShareWorkspace&) = delete;

    const QString& root() const { return root_; }

    // The path of `name` in a new subfolder; the file itself is not made. Throws ShareError.
    QString destination(const QString& name) const;

    // Copies a regular file (never a folder or a symbolic link, which are Unsupported) under its cleaned
    // name, or under the cleaned `name` when given, keeping the source's extension when the name has
    // none. Stops with CancellationError once `stop` is set. Any thread.
    SharePayload::File copy(const QString& source, const std::optional<QString>& name,
                            const std::atomic<bool>& stop) const;

private:
    ShareWorkspace(QString root, FileDescriptor claim) : root_(std::move(root)), claim_(std::move(claim)) {}

    QString root_;
    // The folder, open and locked.
    FileDescriptor claim_;
};

// Writes `bytes` as a new private file, whole or not at all. Throws ShareError.
void writeStagedFile(const QString& path, const QByteArray& bytes);

} // namespace tavrin::share
