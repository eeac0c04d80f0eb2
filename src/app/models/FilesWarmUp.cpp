/*
 * Loads the file list ahead of the Files tab and keeps the outcome. The warm-up lists through a
 * source, stores the entries and then has the first screenful of thumbnails prepared. A set
 * entries_ marks a finished load, so it is checked both before and after the listing suspends.
 */
#include "FilesWarmUp.h"

#include "files/TavrinFileLibrary.h"
#include "files/TavrinFileLibraryError.h"
#include "files/thumbnails/ThumbnailProvider.h"

namespace tavrin::app {

namespace {

// Rethrows the stored exception to choose the text by type; anything not derived from
// std::exception gets the fixed sentence.
QString issueText(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const files::FileFailure& failure) {
        return failure.description();
    } catch (const std::exception& other) {
        return QString::fromUtf8(other.what());
    } catch (...) {
    }
    return QStringLiteral("The files could not be listed.");
}

} // namespace

Task<std::vector<files::TavrinFileEntry>> LibraryFilesSource::list(CancellationToken token) {
    co_return co_await library_.files(std::move(token));
}

Task<> LibraryFilesSource::prepareThumbnails(std::vector<files::ThumbnailKey> keys, CancellationToken token) {
    co_await thumbnails_.prepare(std::move(keys), {}, std::move(token));
}

// The source and layout are references used after a suspension, so both must outlive the task.
Task<> LoadedFiles::prepare(FilesSource& source, const FilesGridLayout& layout, double width, double viewportHeight,
                            double displayScale, double captionHeight, CancellationToken token) {
    if (entries_) {
        co_return;
    }
    std::vector<files::TavrinFileEntry> listed;
    std::exception_ptr failure;
    try {
        listed = co_await source.list(token);
    } catch (...) {
        failure = std::current_exception();
    }
    // Checked after the listing resumed here: a load by the Files screen that ended first is kept.
    if (token.isCancelled()) {
        co_return;
    }
    if (failure) {
        if (!entries_) {
            // The empty list marks the load as ended, so a later prepare() returns at its first
            // check and does not list again.
            entries_.emplace();
            issue_ = issueText(failure);
            changed();
        }
        co_return;
    }
    if (entries_) {
        co_return;
    }
    entries_ = std::move(listed);
    // Published before the thumbnails are awaited, so the list does not wait for its pictures.
    changed();
    co_await source.prepareThumbnails(layout.initialKeys(*entries_, width, captionHeight, viewportHeight, displayScale),
                                      token);
}

// Leaves issue_ as it is; an earlier error's text goes only through setIssue().
void LoadedFiles::setEntries(std::vector<files::TavrinFileEntry> entries) {
    entries_ = std::move(entries);
    changed();
}

void LoadedFiles::setIssue(std::optional<QString> issue) {
    issue_ = std::move(issue);
    changed();
}

void LoadedFiles::changed() {
    if (onChanged) {
        onChanged();
    }
}

} // namespace tavrin::app
