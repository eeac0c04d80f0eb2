/*
 * Makes a thumbnail by opening the entry through the library and decoding its content on a worker
 * thread. The render itself runs as a coroutine that picks the worker with the fewest jobs, waits
 * for the picture and checks it against the key. Each way out that yields no acceptable picture
 * leads to the same type icon. After each wait the renderer may be gone, so its members are
 * touched only after a check.
 */
#include "ThumbnailRenderer.h"

#include "ContentPicture.h"
#include "ThumbnailSlots.h"
#include "TypeIcons.h"
#include "files/OperationCancellation.h"
#include "files/TavrinFileLibrary.h"

#include <algorithm>
#include <exception>

namespace tavrin::files {
namespace {

QImage readContent(const TavrinFileAccess& access, const UTType& type, int pixels) {
    try {
        if (!access.isExternal()) {
            return contentPicture(access.readPath(), type, pixels);
        }
        // The coordinated read asks for a cancellation object; this one is never triggered, so a
        // read once begun is not called off from here.
        const OperationCancellation never;
        return access.coordinatedRead().read(
            access.path(), ReadingOptions::None, never,
            [&](const QString& path) { return contentPicture(path, type, pixels); });
    } catch (const std::exception&) {
        return {};
    }
}

ThumbnailPtr iconThumbnail(ThumbnailKey key) {
    // The icon is made first, because the key is moved away in the next statement.
    QImage icon = typeIcon(key.file.name, key.file.type, key.pixelLimit());
    return TavrinFileThumbnail::typeIcon(std::move(key), std::move(icon));
}

} // namespace

FileThumbnailRenderer::FileThumbnailRenderer(TavrinFileLibrary& library) : library_(library) {
    for (int index = 0; index < ThumbnailSlots::kLimit; ++index) {
        workers_.push_back(std::make_unique<Worker>());
    }
}

// On a tie the first worker wins: with job counts of 2, 0, 1 and 0 the second is chosen.
FileThumbnailRenderer::Worker& FileThumbnailRenderer::leastBusyWorker() {
    return **std::min_element(workers_.begin(), workers_.end(),
                              [](const auto& a, const auto& b) { return a->jobs < b->jobs; });
}

Task<ThumbnailPtr> FileThumbnailRenderer::render(ThumbnailKey key) {
    // A reference into the key, so it must not be used once the key has been moved.
    const TavrinFileEntry& file = key.file;
    if (!file.isAvailable) {
        co_return iconThumbnail(std::move(key));
    }
    const Lifetime::Watch alive = lifetime_.watch();
    FileAccessPtr access;
    try {
        // Named, not a temporary of the co_await expression: g++ 12 destroys such temporaries twice.
        auto opening = library_.access(file.id);
        access = co_await opening;
    } catch (const std::exception&) {
        co_return iconThumbnail(std::move(key));
    }
    // The check on the renderer comes before content, which uses its workers.
    if (!alive.alive() || file.type.conforms(UTType::archive())) {
        co_return iconThumbnail(std::move(key));
    }
    // The key is copied, as it is still needed for the result; the access is handed over and
    // travels with the job.
    auto drawing = content(key, std::move(access));
    const QImage picture = co_await drawing;
    if (!picture.isNull() && key.acceptsContent(picture)) {
        co_return std::make_shared<const TavrinFileThumbnail>(std::move(key), picture, false);
    }
    co_return iconThumbnail(std::move(key));
}

Task<QImage> FileThumbnailRenderer::content(ThumbnailKey key, FileAccessPtr access) {
    const Lifetime::Watch alive = lifetime_.watch();
    Worker& worker = leastBusyWorker();
    // Raised before the job is handed over, so that the next render already sees this worker as
    // busier.
    ++worker.jobs;
    // readContent turns every failure into a null picture, so the count always comes down.
    auto onWorker =
        runOn(worker.executor, [access = std::move(access), type = key.file.type, pixels = key.pixelLimit()] {
            return readContent(*access, type, pixels);
        });
    QImage picture = co_await onWorker;
    // The worker belongs to the renderer, so with the renderer gone the reference is dead and the
    // count no longer matters.
    if (alive.alive()) {
        --worker.jobs;
    }
    co_return picture;
}

} // namespace tavrin::files
