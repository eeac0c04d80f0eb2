/*
 * Drives coroutine tasks to completion from ordinary code by turning the event loop, and uses that
 * to list a library and to time the making of its thumbnails.
 */
#include "ThumbnailPipeline.h"

#include "files/FileLibraryStore.h"
#include "files/FileServices.h"

#include <QElapsedTimer>

namespace tavrin::bench {

// The result-less counterpart of the template in the header, with a flag in place of the optional.
// `body` stays a named variable because the coroutine reaches its captures through that closure.
void finish(Task<> task) {
    bool done = false;
    auto body = [&]() -> Task<> {
        co_await task;
        done = true;
    };
    auto running = body();
    while (!done) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

ThumbnailPipeline::ThumbnailPipeline(const AppContainer& container, QString diskDirectory)
    : library(files::FileLibraryStore::Locations::of(container), files::FileServices::standard(container.root())),
      renderer(library), provider(renderer, std::move(diskDirectory)) {}

std::vector<files::TavrinFileEntry> listing(const AppContainer& container) {
    ThumbnailPipeline pipeline(container, QString());
    return finish(pipeline.library.files());
}

double prepareAll(const AppContainer& container, const std::vector<files::TavrinFileEntry>& entries, double scale,
                  const QString& diskDirectory) {
    ThumbnailPipeline pipeline(container, diskDirectory);
    std::vector<files::ThumbnailKey> keys;
    for (const files::TavrinFileEntry& entry : entries) {
        // Keys are gathered before the timer starts, so copying entries is not measured.
        keys.push_back({entry, scale});
    }
    QElapsedTimer timer;
    timer.start();
    finish(pipeline.provider.prepare(std::move(keys)));
    const double elapsed = double(timer.nsecsElapsed()) / 1e6;
    // Waits for the disk cache after the time is taken but before the pipeline is destroyed.
    finish(pipeline.provider.diskCache().idle());
    return elapsed;
}

} // namespace tavrin::bench
