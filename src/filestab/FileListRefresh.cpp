/*
 * Awaits a fresh list, reports a failure, and applies the result unless it is cancelled, outdated
 * or unchanged.
 */
#include "FileListRefresh.h"

#include "TaskOutcome.h"

namespace tavrin::filestab {

Task<> FileListRefresh::refresh(CancellationToken token) {
    const auto alive = lifetime_.watch();
    const std::uint64_t generation = ++started_;
    auto listing = outcomeOf(services_.list(token));
    TaskOutcome<std::vector<files::TavrinFileEntry>> outcome = co_await std::move(listing);
    // Tested before any member is used, since this object may be gone after the await.
    if (outcome.cancelled || !alive.alive() || token.isCancelled()) {
        co_return;
    }
    if (outcome.failure) {
        services_.issue(*outcome.failure);
        co_return;
    }
    std::vector<files::TavrinFileEntry> entries = std::move(*outcome.value);
    // If refresh 2 finished first, applied_ is 2 and refresh 1 stops here.
    if (generation < applied_) {
        co_return;
    }
    applied_ = generation;
    const auto& current = services_.current();
    if (current && *current == entries) {
        co_return;
    }
    services_.apply(std::move(entries));
}

} // namespace tavrin::filestab
