#pragma once

#include "TavrinFileThumbnail.h"

#include <QImage>
#include <QString>

namespace tavrin::files {

// The folder of stored content pictures: one PNG per disk name, its modification time its last use,
// trimmed to a byte limit least recently used first. Failures end an operation silently: a picture
// that cannot be read or written is simply made again. Not thread-safe; ThumbnailDiskCache runs it on
// its executor.
class ThumbnailDiskStore {
public:
    // Bounds both the folder after a trim and one encoded picture.
    static constexpr qint64 kByteLimit = 32LL * 1024 * 1024;

    // TavrinFileThumbnails-v1 in the caches folder (AppContainer::caches()).
    static QString directoryIn(const QString& caches);

    explicit ThumbnailDiskStore(QString directory) : directory_(std::move(directory)) {}

    // The stored picture of a key, or null. A successful read makes the file the most recently used;
    // a picture the key no longer accepts is deleted; one that does not decode is left to age out.
    QImage read(const ThumbnailKey& key);
    // Stores a picture under a disk name (64 lowercase hex digits; anything else is refused), then
    // trims. Pictures whose PNG exceeds the byte limit are not stored.
    void write(const QImage& image, const QString& name);
    // Deletes the least recently used files until the folder is within the byte limit.
    void trim();

    const QString& directory() const { return directory_; }
    QString fileOf(const QString& name) const;

private:
    QString directory_;
};

// True for 64 lowercase hexadecimal digits, the form of a disk name.
bool isDiskName(const QString& name);

} // namespace tavrin::files
