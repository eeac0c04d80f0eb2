#pragma once

#include "files/FileBurner.h"
#include "files/FileLibraryStore.h"
#include "files/FileServices.h"
#include "files/OperationCancellation.h"
#include "files/TavrinFileAccess.h"
#include "files/TavrinFileEntry.h"
#include "files/TavrinTransferSource.h"
#include "files/TransferStaging.h"
#include "platform/runtime/Async.h"
#include "platform/runtime/SerialExecutor.h"

#include <QString>
#include <QUrl>
#include <memory>
#include <type_traits>
#include <vector>

namespace tavrin::files {

// The file library of the Files tab, as an actor: every operation runs on the library's own executor,
// one at a time, and the awaiting task resumes on the main thread with the result or the failure
// (FileFailure, or CancellationError when its token was cancelled). The application makes one and keeps
// it for the life of the process; it must outlive the tasks it returned.
//
//     auto entries = co_await library.files(token);
class TavrinFileLibrary {
public:
    using Locations = FileLibraryStore::Locations;
    using TrashResult = FileBurner::Result;

    // Removes the staging folder an earlier run left behind (on the executor, before anything else).
    // `catalogLockWait`: how long an operation waits for another program that holds the catalog's lock
    // before it fails with CatalogInUse.
    TavrinFileLibrary(const Locations& locations, FileServices services,
                      std::chrono::milliseconds catalogLockWait = FileCatalogStore::kLockWait);
    TavrinFileLibrary(const TavrinFileLibrary&) = delete;
    TavrinFileLibrary& operator=(const TavrinFileLibrary&) = delete;
    // Runs what was posted to the executor, but waits for no other program's lock meanwhile: such
    // operations fail at once, so that the program ends when it is told to.
    ~TavrinFileLibrary();

    // Where its files are, for watching them (LibraryWatch).
    const Locations& locations() const { return locations_; }

    Task<std::vector<TavrinFileEntry>> files(CancellationToken token = {});
    // A file the user picked (opened in place, not copied).
    Task<TavrinFileEntry> registerFile(QUrl url, CancellationToken token = {});
    // A received file, moved from `path` into Documents under a safe form of `name` (or "name (2).ext",
    // ...); returns the new path. Cancelling stops it before the move; the file then stays at `path`.
    Task<QString> publishIncoming(QString path, QString name, CancellationToken token = {});
    Task<FileAccessPtr> access(TavrinFileEntry::ID id);
    Task<FileAccessPtr> preparePreview(TavrinFileEntry::ID id, CancellationToken token = {});
    Task<TransferSourcePtr> prepareTransfer(TavrinFileEntry::ID id, CancellationToken token = {});
    // Never fails; see FileBurner::Result.
    Task<TrashResult> trash(std::vector<TavrinFileEntry> entries);

private:
    // Runs `work(cancellation)` on the executor; cancelling `token` cancels that operation.
    template <class Work>
    auto run(CancellationToken token, Work work)
        -> Task<std::invoke_result_t<Work&, const OperationCancellation&>> {
        auto cancellation = std::make_shared<OperationCancellation>();
        const auto registration = token.onCancel([cancellation] { cancellation->cancel(); });
        // Named, not a temporary of the co_await expression: g++ 12 destroys such temporaries twice.
        auto onExecutor = runOn(
            executor_, [cancellation, work = std::move(work)]() mutable { return work(*cancellation); });
        co_return co_await onExecutor;
    }

    Locations locations_;
    FileLibraryStore store_;
    TransferStaging staging_;
    FileBurner burner_;
    // Last, so that it finishes the work posted to it before the state above goes.
    SerialExecutor executor_;
};

} // namespace tavrin::files
