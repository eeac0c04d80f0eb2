#pragma once

#include "SharePayload.h"

#include <QString>
#include <atomic>
#include <memory>
#include <optional>

namespace tavrin::share {

// The private folder one share's files are staged in, "TavrinShare-<UUID>" under the data folder's tmp.
// Every file gets a subfolder of its own, so equal names never collide and none is renamed. The folder
// and everything in it are removed when the workspace goes.
class ShareWorkspace {
public:
    // Throws ShareError when the folder cannot be made.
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
    explicit ShareWorkspace(QString root) : root_(std::move(root)) {}

    QString root_;
};

// Writes `bytes` as a new private file, whole or not at all. Throws ShareError.
void writeStagedFile(const QString& path, const QByteArray& bytes);

} // namespace tavrin::share
