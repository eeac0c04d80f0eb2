#include "FileListRefresh.h"

#include "platform/runtime/Cancellation.h"

#include <exception>

namespace tavrin::filestab {

Task<> FileListRefresh::refresh(CancellationToken token) {
    const auto alive = lifetime_.watch();
    const std::uint64_t generation = ++started_;
    std::vector<files::TavrinFileEntry> entries;
    std::optional<QString> failure;
    try {
        auto listing = services_.list(token);
        entries = co_await std::move(listing);
    } catch (const CancellationError&) {
        co_return;
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    }
    if (!alive.alive() || token.isCancelled()) {
        co_return;
    }
    if (failure) {
        services_.issue(*failure);
        co_return;
    }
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
