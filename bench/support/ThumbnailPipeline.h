#pragma once

// The Files tab's thumbnail pipeline as the application makes it (the library, the renderer and the
// provider with its memory and disk caches), and the thumbnail benchmark's measure of it: every entry at
// once through prepare(), four generations at a time. The benchmarks of the Files grid set the grid's
// rate beside that one.

#include "files/TavrinFileEntry.h"
#include "files/TavrinFileLibrary.h"
#include "files/thumbnails/ThumbnailProvider.h"
#include "files/thumbnails/ThumbnailRenderer.h"
#include "platform/runtime/Async.h"
#include "platform/settings/AppContainer.h"

#include <QCoreApplication>
#include <optional>
#include <utility>
#include <vector>

namespace tavrin::bench {

// Runs the task to its end on the event loop and returns its result.
template <class T> T finish(Task<T> task) {
    std::optional<T> result;
    auto body = [&]() -> Task<> { result.emplace(co_await task); };
    auto running = body();
    while (!result) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return std::move(*result);
}
void finish(Task<> task);

// One process's pipeline over the container's library: empty memory cache, the disk cache in
// `diskDirectory`.
struct ThumbnailPipeline {
    ThumbnailPipeline(const AppContainer& container, QString diskDirectory);

    files::TavrinFileLibrary library;
    files::FileThumbnailRenderer renderer;
    files::ThumbnailProvider provider;
};

// The library's listing.
std::vector<files::TavrinFileEntry> listing(const AppContainer& container);

// All `entries` at once through a fresh pipeline's prepare() at display scale `scale`, the disk cache in
// `diskDirectory`; the wall time in milliseconds, until every thumbnail is made (the disk cache's writes
// after).
double prepareAll(const AppContainer& container, const std::vector<files::TavrinFileEntry>& entries, double scale,
                  const QString& diskDirectory);

} // namespace tavrin::bench
