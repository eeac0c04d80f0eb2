/*
 * Offers the library's operations as tasks, each wrapping a call to the store, the staging area or
 * the burner. A public method packs its arguments into a lambda and hands it to run(), which
 * supplies the OperationCancellation. The store is shared: staging and burner are both built on
 * it, and it must be constructed before them.
 */
#include "TavrinFileLibrary.h"

namespace tavrin::files {

TavrinFileLibrary::TavrinFileLibrary(const Locations& locations, FileServices services,
                                     std::chrono::milliseconds catalogLockWait)
    : locations_(locations), store_(locations, services, catalogLockWait),
      staging_(store_, locations.transferDirectory), burner_(store_, services.trash),
      executor_("file-library") {
    // Posted before the constructor returns, so the clearing is queued ahead of work posted by
    // later calls.
    executor_.post([this] { staging_.clear(); });
}

// Posted work reaches the store, staging and burner through `this`, so these must still exist
// while the executor finishes.
TavrinFileLibrary::~TavrinFileLibrary() {
    // The executor, destroyed next, joins its worker once the posted work has run.
    store_.stopWaiting();
}

Task<std::vector<TavrinFileEntry>> TavrinFileLibrary::files(CancellationToken token) {
    return run(std::move(token),
               [this](const OperationCancellation& cancellation) { return store_.files(cancellation); });
}

Task<TavrinFileEntry> TavrinFileLibrary::registerFile(QUrl url, CancellationToken token) {
    // The lambda owns its arguments because it may run after this method has returned and its
    // parameters are gone.
    return run(std::move(token), [this, url = std::move(url)](const OperationCancellation& cancellation) {
        return store_.registerFile(url, cancellation);
    });
}

Task<QString> TavrinFileLibrary::publishIncoming(QString path, QString name, CancellationToken token) {
    return run(std::move(token), [this, path = std::move(path),
                                  name = std::move(name)](const OperationCancellation& cancellation) {
        return store_.publishIncoming(path, name, cancellation);
    });
}

Task<FileAccessPtr> TavrinFileLibrary::access(TavrinFileEntry::ID id) {
    // The empty token means the caller has no way to cancel, and the store's access() takes no
    // cancellation either.
    return run({}, [this, id = std::move(id)](const OperationCancellation&) { return store_.access(id); });
}

Task<FileAccessPtr> TavrinFileLibrary::preparePreview(TavrinFileEntry::ID id, CancellationToken token) {
    return run(std::move(token), [this, id = std::move(id)](const OperationCancellation& cancellation) {
        return staging_.preparePreview(id, cancellation);
    });
}

Task<TransferSourcePtr> TavrinFileLibrary::prepareTransfer(TavrinFileEntry::ID id, CancellationToken token) {
    return run(std::move(token), [this, id = std::move(id)](const OperationCancellation& cancellation) {
        return staging_.prepareTransfer(id, cancellation);
    });
}

Task<TavrinFileLibrary::TrashResult> TavrinFileLibrary::trash(std::vector<TavrinFileEntry> entries) {
    // Takes no token and ignores the cancellation, so a caller cannot stop it between entries. The
    // list is moved into the lambda, which keeps it alive for the whole call.
    return run({}, [this, entries = std::move(entries)](const OperationCancellation&) {
        return burner_.trash(entries);
    });
}

} // namespace tavrin::files
