#pragma once

#include "files/TavrinFileEntry.h"
#include "files/thumbnails/TavrinFileThumbnail.h"
#include "platform/runtime/Async.h"

#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace tavrin::files {
class TavrinFileLibrary;
class ThumbnailProvider;
} // namespace tavrin::files

namespace tavrin::app {

// Where the Files tab's entries and pictures come from: the file library's listing (on its own worker)
// and the thumbnail cache.
class FilesSource {
public:
    virtual ~FilesSource() = default;
    // Throws what the library throws; CancellationError once `token` is cancelled.
    virtual Task<std::vector<files::TavrinFileEntry>> list(CancellationToken token) = 0;
    virtual Task<> prepareThumbnails(std::vector<files::ThumbnailKey> keys, CancellationToken token) = 0;
};

// The application's library and thumbnail provider, which outlive it.
class LibraryFilesSource final : public FilesSource {
public:
    LibraryFilesSource(files::TavrinFileLibrary& library, files::ThumbnailProvider& thumbnails)
        : library_(library), thumbnails_(thumbnails) {}
    Task<std::vector<files::TavrinFileEntry>> list(CancellationToken token) override;
    Task<> prepareThumbnails(std::vector<files::ThumbnailKey> keys, CancellationToken token) override;

private:
    files::TavrinFileLibrary& library_;
    files::ThumbnailProvider& thumbnails_;
};

// The Files grid's layout, as far as the warm-up needs it: the thumbnails its first screenful shows
// for a width, caption height, viewport height and display scale. The Files tab implements it.
class FilesGridLayout {
public:
    virtual ~FilesGridLayout() = default;
    virtual std::vector<files::ThumbnailKey> initialKeys(const std::vector<files::TavrinFileEntry>& entries,
                                                         double width, double captionHeight, double viewportHeight,
                                                         double displayScale) const = 0;
};

// The file library's entries loaded ahead for the Files tab, and why they could not be loaded. Both are
// none until the first load ends, by the warm-up or by the Files screen itself; after that the warm-up
// does nothing. Main thread only.
class LoadedFiles {
public:
    // The caption height of a file cell, in points.
    static constexpr double kCaptionHeight = 82.0;

    // Lists the library unless entries are loaded, keeps the result unless the Files screen loaded its own
    // meanwhile, and prepares the thumbnails of the first screenful. A failed listing leaves an empty list
    // and the error's text; a cancelled one changes nothing.
    Task<> prepare(FilesSource& source, const FilesGridLayout& layout, double width, double viewportHeight,
                   double displayScale, double captionHeight, CancellationToken token);

    // The Files screen's own load.
    void setEntries(std::vector<files::TavrinFileEntry> entries);
    void setIssue(std::optional<QString> issue);

    const std::optional<std::vector<files::TavrinFileEntry>>& entries() const { return entries_; }
    const std::optional<QString>& issue() const { return issue_; }

    std::function<void()> onChanged;

private:
    void changed();

    std::optional<std::vector<files::TavrinFileEntry>> entries_;
    std::optional<QString> issue_;
};

} // namespace tavrin::app
