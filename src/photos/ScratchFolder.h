#pragma once

#include "platform/runtime/Descriptors.h"

#include <QString>

namespace tavrin::photos {

// A folder of its own, "TavrinPhotos-<UUID>" under a temporary folder; removed with its content (errors
// ignored) when it goes, so every way out of the work that made it cleans up. While it lives it holds a
// lock on the folder. The lock ends with the process, so a folder left by a process that died is held by
// nobody, and removeAbandoned() takes it; a live one, of this process or another, is left alone.
class ScratchFolder {
public:
    // The name of every scratch folder starts with it, so a sweep never takes another module's files.
    static inline const QString namePrefix = QStringLiteral("TavrinPhotos-");

    // Throws std::system_error when the folder cannot be made; `temporaryFolder` must exist.
    explicit ScratchFolder(const QString& temporaryFolder);
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    ~ScratchFolder();

    const QString& path() const { return path_; }
    // The path of `name` inside it.
    QString file(const QString& name) const { return path_ + u'/' + name; }

    // Deletes the scratch folders directly in `temporaryFolder` that nobody holds (an earlier run left
    // them); returns how many.
    static int removeAbandoned(const QString& temporaryFolder);

private:
    QString path_;
    // The folder, open and locked. Unlocked on a file system without locks, where no sweep removes it.
    FileDescriptor lock_;
};

} // namespace tavrin::photos
