/*
 * Separates the tab from the concrete file library through an abstract set of awaitable calls,
 * with one adapter that forwards them. Arguments are passed by value, so a coroutine that suspends
 * owns what it works on and does not depend on the caller's variables.
 */
#pragma once

#include "files/FileBurner.h"
#include "files/TavrinFileAccess.h"
#include "files/TavrinFileEntry.h"
#include "files/TavrinTransferSource.h"
#include "platform/runtime/Async.h"

#include <QUrl>
#include <vector>

namespace tavrin::files {
class TavrinFileLibrary;
}

namespace tavrin::filestab {

// What the Files tab asks of the file library; every call throws what the library throws.
class FilesLibrary {
public:
    virtual ~FilesLibrary() = default;
    virtual Task<std::vector<files::TavrinFileEntry>> files(CancellationToken token) = 0;
    // This call and trash take no token: once started, they cannot be given up through this
    // interface, while the listing and both preparations can.
    virtual Task<files::TavrinFileEntry> registerFile(QUrl url) = 0;
    virtual Task<files::FileAccessPtr> preparePreview(files::TavrinFileEntry::ID id, CancellationToken token) = 0;
    virtual Task<files::TransferSourcePtr> prepareTransfer(files::TavrinFileEntry::ID id, CancellationToken token) = 0;
    virtual Task<files::FileBurner::Result> trash(std::vector<files::TavrinFileEntry> entries) = 0;
};

// The application's file library, which outlives the tab.
class TavrinFilesLibrary final : public FilesLibrary {
public:
    explicit TavrinFilesLibrary(files::TavrinFileLibrary& library) : library_(library) {}
    Task<std::vector<files::TavrinFileEntry>> files(CancellationToken token) override;
    Task<files::TavrinFileEntry> registerFile(QUrl url) override;
    Task<files::FileAccessPtr> preparePreview(files::TavrinFileEntry::ID id, CancellationToken token) override;
    Task<files::TransferSourcePtr> prepareTransfer(files::TavrinFileEntry::ID id, CancellationToken token) override;
    Task<files::FileBurner::Result> trash(std::vector<files::TavrinFileEntry> entries) override;

private:
    // Held by reference and not owned, so destroying the adapter leaves the library alone.
    files::TavrinFileLibrary& library_;
};

} // namespace tavrin::filestab
