#pragma once

#include "TavrinFileThumbnail.h"
#include "files/TavrinFileAccess.h"
#include "platform/runtime/Async.h"
#include "platform/runtime/Lifetime.h"
#include "platform/runtime/SerialExecutor.h"

#include <QImage>
#include <memory>
#include <vector>

namespace tavrin::files {

class TavrinFileLibrary;

// Makes the thumbnail of a key from scratch. Never fails: every failure ends in a type icon.
class ThumbnailRenderer {
public:
    virtual ~ThumbnailRenderer() = default;
    virtual Task<ThumbnailPtr> render(ThumbnailKey key) = 0;
};

// Renders from the library's files: the content picture, decoded on worker threads (inside a
// coordinated read for files outside the container), or the type icon when the entry is unavailable,
// cannot be opened, is an archive, or gives no acceptable picture. The access to the file is held
// until the picture is made. Destroyed while it renders (the window closing), its renders still end,
// with a type icon, and touch it no more.
class FileThumbnailRenderer final : public ThumbnailRenderer {
public:
    explicit FileThumbnailRenderer(TavrinFileLibrary& library);

    Task<ThumbnailPtr> render(ThumbnailKey key) override;

private:
    Task<QImage> content(ThumbnailKey key, FileAccessPtr access);

    // A decoding thread and how many pictures it has to make; main thread only.
    struct Worker {
        Worker() : executor("thumbnail-decoder") {}
        SerialExecutor executor;
        int jobs = 0;
    };

    Worker& leastBusyWorker();

    TavrinFileLibrary& library_;
    // One per slot, so that the generations holding slots decode side by side.
    std::vector<std::unique_ptr<Worker>> workers_;
    Lifetime lifetime_;
};

} // namespace tavrin::files
