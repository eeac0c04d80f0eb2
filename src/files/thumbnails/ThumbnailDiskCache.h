#pragma once

#include "TavrinFileThumbnail.h"
#include "ThumbnailDiskStore.h"
#include "platform/runtime/Async.h"
#include "platform/runtime/SerialExecutor.h"

#include <QImage>
#include <QString>

namespace tavrin::files {

// The disk cache of content pictures as an actor: every operation runs on its own executor, in order,
// so no read or write interleaves with a trim. Awaiting tasks resume on the main thread. Nothing on
// disk is touched until the first operation.
class ThumbnailDiskCache {
public:
    explicit ThumbnailDiskCache(QString directory);
    ThumbnailDiskCache(const ThumbnailDiskCache&) = delete;
    ThumbnailDiskCache& operator=(const ThumbnailDiskCache&) = delete;

    // The stored picture of a key, or null.
    Task<QImage> image(ThumbnailKey key);
    // Stores a picture (encoding it on the executor); nobody waits for it.
    void store(QImage image, QString name);
    Task<> trim();
    // Resumes once everything posted before it has run.
    Task<> idle();

    const QString& directory() const { return store_.directory(); }

private:
    ThumbnailDiskStore store_;
    // Last, so that it finishes the work posted to it before the store goes.
    SerialExecutor executor_;
};

} // namespace tavrin::files
