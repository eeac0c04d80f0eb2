#pragma once

#include "RecentPhotos.h"
#include "platform/runtime/SerialExecutor.h"

#include <QString>

namespace tavrin::photos {

// The recent-thumbnail cache file in the caches folder. Writing and removing run in order on the
// store's own worker; every file error is silent.
class RecentPhotoDisk {
public:
    static inline const QString fileName = QStringLiteral("TavrinVaskRecentPhotosByAddedDate.plist");

    explicit RecentPhotoDisk(const QString& cachesFolder);

    const QString& path() const { return path_; }

    // The file's thumbnails, or the empty cache when it is missing, damaged or of another format. A
    // record whose image does not decode is left out; of records sharing an identifier the last that
    // decodes wins.
    // Synchronous, any thread.
    static RecentPhotos read(const QString& path);
    RecentPhotos read() const { return read(path_); }

    // Replaces the file atomically with `snapshot` as a binary property list, later on the worker.
    void write(RecentPhotosSnapshot snapshot);
    void remove();

    // The file's bytes for a snapshot, and back; exposed for tests of the layout.
    static QByteArray encode(const RecentPhotosSnapshot& snapshot);
    static std::optional<RecentPhotosSnapshot> decode(const QByteArray& bytes);

private:
    QString path_;
    SerialExecutor worker_{"recent-photos"};
};

} // namespace tavrin::photos
