#pragma once

#include "TavrinFileThumbnail.h"
#include "ThumbnailDiskCache.h"
#include "ThumbnailMemoryCache.h"
#include "ThumbnailRenderer.h"
#include "ThumbnailSlots.h"
#include "platform/runtime/Async.h"
#include "platform/runtime/Cancellation.h"
#include "platform/runtime/Lifetime.h"

#include <QHash>
#include <QString>
#include <coroutine>
#include <functional>
#include <memory>
#include <vector>

namespace tavrin::files {

// The thumbnails of the Files tab: from the memory cache, else from one generation per key shared by
// everyone who asks (the disk cache first, then the renderer in one of four slots). Content pictures
// go to the disk cache, type icons never. A generation that every load waiting for it gave up before
// it had a slot makes nothing: a grid scrolled past thousands of files renders what stays on screen,
// not everything that passed. Main thread only. Destroyed while generations run (the window closing),
// it lets them end with nothing: each resumes its loads and touches neither it nor its caches again.
//
//     const ThumbnailPtr thumbnail = co_await thumbnails.load({entry, 2.0});
class ThumbnailProvider {
public:
    using ResultHandler = std::function<void(const ThumbnailPtr&)>;

    // The disk cache lives in `diskDirectory`, made on first use.
    ThumbnailProvider(ThumbnailRenderer& renderer, QString diskDirectory);
    ThumbnailProvider(const ThumbnailProvider&) = delete;
    ThumbnailProvider& operator=(const ThumbnailProvider&) = delete;

    // Never fails. A cached type icon is returned as it is unless `retrySystemIcon`, which makes it
    // again, or joins the generation already running for the key. Cancelling `token` gives the load
    // up: it yields none when its generation, then wanted by no one, made nothing.
    Task<ThumbnailPtr> load(ThumbnailKey key, bool retrySystemIcon = false, CancellationToken token = {});
    // Loads every key, the last first, and hands each thumbnail to `onResult` as it is ready, until
    // `token` is cancelled. Returns when all the work it started has ended; generations continue after
    // a cancellation and still fill the caches.
    Task<> prepare(std::vector<ThumbnailKey> keys, ResultHandler onResult = {}, CancellationToken token = {});

    ThumbnailMemoryCache& memoryCache() { return memory_; }
    const ThumbnailSlots& slots() const { return slots_; }
    int generationsInFlight() const { return static_cast<int>(inFlight_.size()); }
    ThumbnailDiskCache& diskCache();

private:
    // One running generation and the tasks awaiting its result.
    struct Generation {
        ThumbnailPtr result;
        bool done = false;
        // Loads waiting for it that have not given up.
        int wanted = 0;
        std::vector<std::coroutine_handle<>> waiters;
    };

    class GenerationAwaiter {
    public:
        explicit GenerationAwaiter(std::shared_ptr<Generation> generation)
            : generation_(std::move(generation)) {}
        bool await_ready() const { return generation_->done; }
        void await_suspend(std::coroutine_handle<> waiter) { generation_->waiters.push_back(waiter); }
        ThumbnailPtr await_resume() const { return generation_->result; }

    private:
        std::shared_ptr<Generation> generation_;
    };

    Task<> generate(ThumbnailKey key, std::shared_ptr<Generation> generation);
    // None when nobody wanted the generation any more by the time it had a slot.
    Task<ThumbnailPtr> renderInSlot(ThumbnailKey key, std::shared_ptr<const Generation> generation);
    Task<> deliver(ThumbnailKey key, ResultHandler onResult, CancellationToken token);

    ThumbnailRenderer& renderer_;
    QString diskDirectory_;
    std::unique_ptr<ThumbnailDiskCache> diskCache_;
    ThumbnailMemoryCache memory_;
    QHash<ThumbnailKey, std::shared_ptr<Generation>> inFlight_;
    ThumbnailSlots slots_;
    Lifetime lifetime_;
};

} // namespace tavrin::files
