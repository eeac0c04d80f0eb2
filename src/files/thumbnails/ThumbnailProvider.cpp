/*
 * Answers requests for thumbnails from memory or from a shared generation that runs apart from its
 * callers. A load joins the generation listed for its key or starts one, then waits for its
 * result. The generation tries the disk, then asks the renderer once it holds a slot, and finally
 * fills the memory cache, takes itself off the list and resumes the waiting loads. The count of
 * loads still interested, kept in the generation, decides whether rendering is worth starting.
 */
#include "ThumbnailProvider.h"

#include "platform/runtime/Log.h"

#include <exception>
#include <utility>

namespace tavrin::files {

ThumbnailProvider::ThumbnailProvider(ThumbnailRenderer& renderer, QString diskDirectory)
    : renderer_(renderer), diskDirectory_(std::move(diskDirectory)) {}

ThumbnailDiskCache& ThumbnailProvider::diskCache() {
    if (!diskCache_) {
        diskCache_ = std::make_unique<ThumbnailDiskCache>(diskDirectory_);
    }
    return *diskCache_;
}

Task<ThumbnailPtr> ThumbnailProvider::load(ThumbnailKey key, bool retrySystemIcon, CancellationToken token) {
    if (ThumbnailPtr cached = memory_.find(key); cached && !(retrySystemIcon && cached->usesSystemIcon())) {
        co_return cached;
    }
    std::shared_ptr<Generation> generation = inFlight_.value(key);
    if (!generation) {
        generation = std::make_shared<Generation>();
        // Listed before it is started, because generate takes the entry out again when it ends.
        inFlight_.insert(key, generation);
        // Owned by no caller, so that cancelling one never cancels the generation.
        detach(generate(key, generation));
    }
    // The generation looks at this count only after its disk read. With two loads waiting, one
    // cancellation lowers it from 2 to 1 and the picture is still made; a second brings it to 0.
    ++generation->wanted;
    bool wanting = true;
    CancellationRegistration givingUp = token.onCancel([generation, &wanting] {
        // The flag makes each load leave the count once, either here or after the wait. A
        // cancelled load still waits for the generation to end.
        if (std::exchange(wanting, false)) {
            --generation->wanted;
        }
    });
    // Awaiters, tasks and arguments are named, not temporaries of the co_await expression: g++ 12
    // destroys such temporaries twice.
    GenerationAwaiter result(generation);
    ThumbnailPtr thumbnail = co_await result;
    // The callback refers to the local flag, so it is withdrawn before the flag is read for the
    // last time. From here on only locals and the generation are used, as the provider may be
    // gone.
    givingUp.reset();
    if (wanting) {
        --generation->wanted;
    }
    co_return thumbnail;
}

Task<> ThumbnailProvider::generate(ThumbnailKey key, std::shared_ptr<Generation> generation) {
    const Lifetime::Watch alive = lifetime_.watch();
    ThumbnailPtr result;
    // A disk hit takes no slot.
    auto reading = diskCache().image(key);
    if (QImage stored = co_await reading; !stored.isNull()) {
        result = std::make_shared<const TavrinFileThumbnail>(key, std::move(stored), false);
    } else if (alive.alive()) {
        auto rendering = renderInSlot(key, generation);
        result = co_await rendering;
        if (alive.alive() && result && !result->usesSystemIcon() && !result->image().isNull()) {
            diskCache().store(result->image(), key.diskName());
        }
    }
    // The caches and the list are members, so they are off limits once the provider is gone; the
    // loads must be resumed even then.
    if (!alive.alive()) {
        result.reset();
    } else {
        if (result) {
            memory_.insert(result);
        }
        // Done before the waiters resume, so that one asking again for the key does not join a
        // finished generation.
        inFlight_.remove(key);
    }
    generation->result = result;
    generation->done = true;
    // The list is moved out first, so the loop walks a vector that no resumed load can change.
    for (const std::coroutine_handle<> waiter : std::exchange(generation->waiters, {})) {
        waiter.resume();
    }
}

Task<ThumbnailPtr> ThumbnailProvider::renderInSlot(ThumbnailKey key, std::shared_ptr<const Generation> generation) {
    if (generation->wanted == 0) {
        co_return ThumbnailPtr();
    }
    co_await slots_.acquire();
    // Asked again because the wait for a slot may have been long; the slot now held must be given
    // back before leaving.
    if (generation->wanted == 0) {
        slots_.release();
        co_return ThumbnailPtr();
    }
    const Lifetime::Watch alive = lifetime_.watch();
    ThumbnailPtr result;
    try {
        auto rendering = renderer_.render(key);
        result = co_await rendering;
    } catch (const std::exception& error) {
        // Renderers turn every failure into an icon; this only keeps the slot from leaking.
        static const Logger log("local.tavrin-vask", "Thumbnails");
        log.error("rendering failed: {}", error.what());
    }
    // The slots went with the provider, so there is none to give back.
    if (!alive.alive()) {
        co_return ThumbnailPtr();
    }
    slots_.release();
    // After an exception the thumbnail has no image, except for a torrent, which gets its blank
    // page. The memory cache refuses one without an image, so a later load tries again.
    co_return result ? result : TavrinFileThumbnail::typeIcon(std::move(key), {});
}

Task<> ThumbnailProvider::prepare(std::vector<ThumbnailKey> keys, ResultHandler onResult,
                                  CancellationToken token) {
    std::vector<Task<>> children;
    children.reserve(keys.size());
    for (auto key = keys.rbegin(); key != keys.rend(); ++key) {
        children.push_back(deliver(*key, onResult, token));
    }
    for (Task<>& child : children) {
        co_await child;
    }
}

Task<> ThumbnailProvider::deliver(ThumbnailKey key, ResultHandler onResult, CancellationToken token) {
    if (token.isCancelled()) {
        co_return;
    }
    // The token is not passed on, so this load stays counted as wanted and a cancellation stops
    // only the delivery.
    auto loading = load(std::move(key));
    const ThumbnailPtr thumbnail = co_await loading;
    if (!token.isCancelled() && onResult) {
        onResult(thumbnail);
    }
}

} // namespace tavrin::files
