/*
 * Carries the tab's calls over to the application's file library. Each method moves its arguments
 * into the library's call, holds the returned task in its own coroutine frame and hands back the
 * result, so a failure in the library surfaces at the caller's await. Nothing is cached or
 * translated on the way.
 */
#include "FilesLibrary.h"

#include "files/TavrinFileLibrary.h"

namespace tavrin::filestab {

using files::TavrinFileEntry;

// Each call is awaited by name: g++ 12 destroys a temporary awaited inside co_return twice.
Task<std::vector<TavrinFileEntry>> TavrinFilesLibrary::files(CancellationToken token) {
    // Moving the token on does not cut the caller off: cancelling goes through the source that the
    // caller keeps.
    auto listing = library_.files(std::move(token));
    co_return co_await std::move(listing);
}

Task<TavrinFileEntry> TavrinFilesLibrary::registerFile(QUrl url) {
    auto registering = library_.registerFile(std::move(url));
    co_return co_await std::move(registering);
}

Task<files::FileAccessPtr> TavrinFilesLibrary::preparePreview(TavrinFileEntry::ID id, CancellationToken token) {
    auto preparing = library_.preparePreview(std::move(id), std::move(token));
    co_return co_await std::move(preparing);
}

Task<files::TransferSourcePtr> TavrinFilesLibrary::prepareTransfer(TavrinFileEntry::ID id, CancellationToken token) {
    auto preparing = library_.prepareTransfer(std::move(id), std::move(token));
    co_return co_await std::move(preparing);
}

Task<files::FileBurner::Result> TavrinFilesLibrary::trash(std::vector<TavrinFileEntry> entries) {
    auto trashing = library_.trash(std::move(entries));
    co_return co_await std::move(trashing);
}

} // namespace tavrin::filestab
