/*
 * Serves a photo library to the main thread while the work is done on two workers, one for the
 * catalog and one for media. A request posts a job to a worker, and its result is posted back
 * through a guard tied to the store's life. `content_` is the main thread's snapshot of the
 * library: publish() replaces it and then tells the observers. start() has to run before any
 * request, as it creates the actor and the loader that the jobs use. Changes made of blocks run
 * one at a time, through preparing, confirming, committing and finishing.
 */
#include "PhotoStore.h"

#include "Catalog.h"
#include "DirectoryCatalog.h"
#include "LibraryActor.h"
#include "LibraryContent.h"
#include "MediaLoader.h"
#include "MemoryCatalog.h"
#include "PhotoStoreLog.h"
#include "platform/runtime/MainThread.h"
#include "platform/settings/AppContainer.h"

#include <QIODevice>
#include <algorithm>

namespace tavrin::photostore {

// One performChanges() call on its way through the stages. The block is moved out for preparing,
// `prepared` is filled by the result and moved out again for the commit, and the completion stays
// until finishChange().
struct PhotoStore::PendingChange {
    ChangeBlock block;
    Completion completion;
    std::optional<LibraryActor::Prepared> prepared;
};

// One data request's reading, shared by its entry in the request table and its queued jobs, so it
// outlives the entry when the request is cancelled while a job is under way.
struct PhotoStore::ReadState {
    QString storageKey;
    qint64 chunkSize = 0;
    RequestTable<DataRequest>::Flag cancelled;
    std::unique_ptr<QIODevice> device;
    std::function<void(QByteArray)> deliverPiece;
    std::function<void(std::optional<PhotoError>)> deliverEnd;
    // Pacing, on the media worker only: pieces read and not yet released, and whether reading waits.
    int piecesAhead = 0;
    // Counted even without pacing, where nothing compares it.
    int unreleased = 0;
    bool parked = false;
};

namespace {

// Calls `work` later on the main thread with `value`.
template <class Work, class Value> void postResult(Work work, Value value) {
    postToMain([work = std::move(work), value = std::move(value)]() mutable { work(std::move(value)); });
}

// `handler` called at most once, however often the result is.
template <class Value> std::function<void(Value)> once(std::function<void(Value)> handler) {
    // Copies of the returned function share one handler, so a call through one copy uses it up for
    // the others too.
    return [handler = std::make_shared<std::function<void(Value)>>(std::move(handler))](Value value) {
        if (*handler) {
            // Taken out before the call, so a handler that leads back here finds nothing to call.
            // A moved-from function need not be empty, hence the explicit null.
            auto call = std::move(*handler);
            *handler = nullptr;
            call(std::move(value));
        }
    };
}

} // namespace

QString PhotoStore::libraryFolder(const QString& containerRoot) {
    return containerRoot + QStringLiteral("/PhotoLibrary");
}

QString PhotoStore::standardFolder() {
    return libraryFolder(AppContainer::standardRoot());
}

namespace {

// The catalog of `folder` and its content, or why they could not be had.
struct OpenedCatalog {
    // Set together with `content` on success; on failure both are empty and `error` says why.
    std::unique_ptr<DirectoryCatalog> catalog;
    std::optional<LibraryContent> content;
    std::optional<PhotoError> error;
};

OpenedCatalog openCatalog(const QString& folder, int lockWaitMilliseconds) {
    auto opened = DirectoryCatalog::open(folder, lockWaitMilliseconds);
    if (auto* error = std::get_if<PhotoError>(&opened)) {
        return {nullptr, std::nullopt, *error};
    }
    auto catalog = std::move(std::get<std::unique_ptr<DirectoryCatalog>>(opened));
    auto content = catalog->read();
    if (!content) {
        return {nullptr, std::nullopt, PhotoError::Storage};
    }
    return {std::move(catalog), std::move(content), std::nullopt};
}

} // namespace

void PhotoStore::open(const QString& folder, Options options, OpenHandler opened) {
    // Read before `options` is moved into the new store.
    const int lockWait = options.lockWaitMilliseconds;
    // Held by the work in flight until the handler takes it; destroyed on the main thread either way.
    auto store = std::make_shared<std::unique_ptr<PhotoStore>>(new PhotoStore(std::move(options)));
    PhotoStore* raw = store->get();
    // The store exists before its library is open, so its own catalog worker can do the slow
    // opening.
    raw->catalogWorker_.post([folder, lockWait, store, opened = std::move(opened)]() mutable {
        auto result = std::make_shared<OpenedCatalog>(openCatalog(folder, lockWait));
        postToMain([store = std::move(store), opened = std::move(opened), result = std::move(result)] {
            if (result->error) {
                // Destroyed before the caller hears of the failure.
                store->reset();
                opened(nullptr, result->error);
                return;
            }
            (*store)->start(std::move(result->catalog), std::move(*result->content));
            // Handed over after start(), so the handler can use the store at once.
            opened(std::move(*store), std::nullopt);
        });
    });
}

std::unique_ptr<PhotoStore> PhotoStore::openNow(const QString& folder, Options options) {
    // Runs on the calling thread, which is blocked while the folder is opened and read.
    auto opened = openCatalog(folder, options.lockWaitMilliseconds);
    if (opened.error) {
        photoStoreLog().error("Cannot open the photo library in {}: {}", folder, description(*opened.error));
        return nullptr;
    }
    auto store = std::unique_ptr<PhotoStore>(new PhotoStore(std::move(options)));
    store->start(std::move(opened.catalog), std::move(*opened.content));
    return store;
}

std::unique_ptr<PhotoStore> PhotoStore::open(const MemoryLibrary& library, Options options) {
    auto catalog = std::make_unique<MemoryCatalog>(library.shared());
    auto content = catalog->read();
    auto store = std::unique_ptr<PhotoStore>(new PhotoStore(std::move(options)));
    // MemoryCatalog::read() always returns content, so it is used without a test.
    store->start(std::move(catalog), std::move(*content));
    return store;
}

PhotoStore::PhotoStore(Options options)
    : options_(std::move(options)), cachingWishes_(std::make_shared<CachingWishes>()) {}

void PhotoStore::start(std::unique_ptr<Catalog> catalog, LibraryContent content) {
    // Set first because the loader keeps a reference to the catalog.
    catalog_ = std::move(catalog);
    content_ = std::make_shared<const LibraryContent>(std::move(content));
    actor_ = std::make_unique<LibraryActor>(*catalog_, content_, options_.client, options_.beforeCommit);
    loader_ = std::make_unique<MediaLoader>(*catalog_);
    // May be called on any thread; the store is touched only on the main thread, while it lives.
    watch_ = catalog_->watch([this, alive = lifetime_.watch()] {
        postToMain([this, alive] {
            // Tested on the main thread, where the store is also destroyed, so it cannot go
            // between the test and the reload.
            if (alive.alive()) {
                reloadCatalog();
            }
        });
    });
    // A commit between reading the content and starting the watch.
    reloadCatalog();
}

PhotoStore::~PhotoStore() {
    // Jobs still queued look at their cancel flag before they begin, so destroying the store does
    // not wait for decodes nobody will receive.
    imageRequests_.cancelAll();
    dataRequests_.cancelAll();
}

// Authorization ------------------------------------------------------------------------------------------

AuthorizationStatus PhotoStore::authorizationStatus(AccessLevel level) const {
    return content_->status(level);
}

void PhotoStore::requestAuthorization(AccessLevel level, std::function<void(AuthorizationStatus)> handler) {
    const AuthorizationStatus status = authorizationStatus(level);
    // When there is nobody to ask, or the client is the owner, the present status is the answer,
    // even if that is NotDetermined.
    if (status != AuthorizationStatus::NotDetermined || !options_.askForAccess ||
        options_.client == Client::Owner) {
        // Posted even though it is known already, so the handler never runs inside this call.
        postResult(lifetime_.guard(std::move(handler)), status);
        return;
    }
    // Requests for one level that arrive while the user is being asked wait here and share that
    // one answer.
    auto& waiting = accessRequests_[level];
    waiting.push_back(std::move(handler));
    if (waiting.size() > 1) {
        return; // the user is being asked already
    }
    options_.askForAccess(
        level, once<AuthorizationStatus>(lifetime_.guard([this, level](AuthorizationStatus answer) {
            // An answer that decides nothing counts as a refusal: the user is asked only once.
            if (answer == AuthorizationStatus::NotDetermined) {
                answer = AuthorizationStatus::Denied;
            }
            // The commit's error is not looked at: the waiting handlers get the status the library
            // has afterwards. After a success that is the new one, as commitEdit() publishes
            // before it completes.
            commitEdit({.access = std::pair{level, answer}},
                       [this, level](std::optional<PhotoError>) { answerAccessRequests(level); });
        })));
}

void PhotoStore::answerAccessRequests(AccessLevel level) {
    // The list is emptied before the calls, so a handler that asks again starts a new list and
    // does not alter the one being walked.
    const auto handlers = std::exchange(accessRequests_[level], {});
    for (const auto& handler : handlers) {
        handler(authorizationStatus(level));
    }
}

void PhotoStore::setAuthorizationStatus(AccessLevel level, AuthorizationStatus status,
                                        Completion completion) {
    commitEdit({.access = std::pair{level, status}}, std::move(completion));
}

void PhotoStore::setLimitedSelection(const QStringList& localIdentifiers, Completion completion) {
    // The set folds repeated identifiers: a, b, a selects two assets.
    commitEdit({.limitedSelection = QSet<QString>(localIdentifiers.begin(), localIdentifiers.end())},
               std::move(completion));
}

// Observation ---------------------------------------------------------------------------------------------

void PhotoStore::addObserver(ChangeObserver& observer) {
    // Adding an observer twice has no effect, so it is told once per change.
    if (std::find(observers_.begin(), observers_.end(), &observer) == observers_.end()) {
        observers_.push_back(&observer);
    }
}

void PhotoStore::removeObserver(ChangeObserver& observer) {
    observers_.erase(std::remove(observers_.begin(), observers_.end(), &observer), observers_.end());
}

void PhotoStore::publish(std::shared_ptr<const LibraryContent> after,
                         std::shared_ptr<const LibraryContent> before) {
    // Replaced before anyone is told, so an observer that asks the store for something already
    // gets the new state.
    std::shared_ptr<const LibraryContent> earlier = std::exchange(content_, std::move(after));
    // A long library's content takes a while to free: what is left of the one before goes on the catalog
    // worker, once the observers have been told.
    struct Release {
        PhotoStore& store;
        std::shared_ptr<const LibraryContent> earlier;
        std::shared_ptr<const LibraryContent> before;
        // Runs when publish() returns, after the loop below.
        ~Release() {
            // The job's body is empty: it exists to carry the two references to the worker and let
            // go of them there.
            store.catalogWorker_.post([earlier = std::move(earlier), before = std::move(before)] {});
        }
    } release{*this, std::move(earlier), std::move(before)};
    const PhotoChange change(content_, options_.client);
    // An observer may remove itself or another while being told.
    const auto observers = observers_;
    // An observer added during the round is not in the copy and first hears of the next change.
    for (ChangeObserver* observer : observers) {
        // A removed observer may be destroyed by now, so its pointer is compared but not followed.
        if (std::find(observers_.begin(), observers_.end(), observer) != observers_.end()) {
            observer->photoLibraryDidChange(change);
        }
    }
}

void PhotoStore::reloadCatalog() {
    // An empty result publishes nothing, so the observers are not disturbed. With a MemoryCatalog
    // the store's own commits set off a reload as well.
    auto deliver = lifetime_.guard([this](std::optional<LibraryActor::Committed> reloaded) {
        if (reloaded) {
            publish(std::move(reloaded->after), std::move(reloaded->before));
        }
    });
    catalogWorker_.post(
        [actor = actor_.get(), deliver]() mutable { postResult(std::move(deliver), actor->reload()); });
}

// Fetching -----------------------------------------------------------------------------------------------

void PhotoStore::fetch(FetchQuery query, FetchHandler handler) {
    auto deliver = lifetime_.guard(std::move(handler));
    // Moved along, never copied: the caller's handler is not duplicated off the main thread.
    catalogWorker_.post(
        [actor = actor_.get(), query = std::move(query), deliver = std::move(deliver)]() mutable {
            // The query is evaluated on the worker, so a long library does not hold up the main
            // thread.
            postResult(std::move(deliver), actor->fetch(query));
        });
}

void PhotoStore::fetchAssets(const FetchOptions& options, FetchHandler handler) {
    fetch(options, std::move(handler));
}

void PhotoStore::fetchAssets(const QStringList& localIdentifiers, FetchHandler handler) {
    fetch(IdentifierQuery{localIdentifiers}, std::move(handler));
}

void PhotoStore::fetchRecentlyDeleted(FetchHandler handler) {
    fetch(RecentlyDeletedQuery{}, std::move(handler));
}

// Images and resources ------------------------------------------------------------------------------------

std::optional<PhotoError> PhotoStore::readError(const QString& localIdentifier) const {
    // Missing access is reported before the identifier is looked up, so a client without access
    // learns nothing about which assets exist.
    if (const auto error = rules::readAccessError(*content_, options_.client)) {
        return error;
    }
    const AssetRecord* record = content_->find(localIdentifier);
    // Unknown, deleted and invisible assets give the same error, so a limited client cannot tell a
    // hidden asset from one that is gone.
    if (record == nullptr || record->deletionDate || !rules::isVisible(*content_, options_.client, *record)) {
        return PhotoError::IdentifierNotFound;
    }
    return std::nullopt;
}

void PhotoStore::deliverImage(RequestId id, std::variant<QImage, PhotoError> result) {
    // Taking the handler out of the table means that it is called once at most.
    auto handler = imageRequests_.take(id);
    if (!handler) {
        return; // cancelled meanwhile
    }
    auto* image = std::get_if<QImage>(&result);
    // The error is set exactly when there is no image; the handler then gets a null QImage.
    const ImageResultInfo info{.error = image ? std::nullopt : std::optional(std::get<PhotoError>(result))};
    // The table holds handlers of two kinds, but this id was registered by requestImage(), so the
    // kind is certain.
    std::get<ImageHandler> (*handler)(image ? std::move(*image) : QImage(), info);
}

RequestId PhotoStore::requestImage(const AssetRef& asset, QSize targetSize, ContentMode mode,
                                   ImageHandler handler) {
    // Image and data requests draw from the same counter, so an id belongs to one of the two
    // tables and never to both.
    const RequestId id = nextRequestId_++;
    // Registered before the access check, so a refusal is delivered, or cancelled, in the same way
    // as an image.
    const auto cancelled = imageRequests_.add(id, std::move(handler));
    auto deliver = lifetime_.guard(
        [this, id](std::variant<QImage, PhotoError> result) { deliverImage(id, std::move(result)); });
    if (const auto error = readError(asset->localIdentifier)) {
        // Posted, so the caller has the id before its handler runs.
        postResult(deliver, std::variant<QImage, PhotoError>(*error));
        return id;
    }
    mediaWorker_.post([loader = loader_.get(), asset, targetSize, mode, cancelled, deliver]() mutable {
        // Looked at once, before decoding. A request cancelled during the decode still finishes
        // here, and deliverImage() then drops the result because the handler is gone.
        if (!*cancelled) {
            postResult(std::move(deliver), loader->image(*asset, targetSize, mode));
        }
    });
    return id;
}

RequestId PhotoStore::requestImageData(const AssetRef& asset, ImageDataHandler handler) {
    using Result = std::variant<std::pair<QByteArray, QString>, PhotoError>;
    const RequestId id = nextRequestId_++;
    const auto cancelled = imageRequests_.add(id, std::move(handler));
    auto deliver = lifetime_.guard([this, id](Result result) {
        // Shares the table with requestImage(), so cancelImageRequest() works for both kinds.
        auto request = imageRequests_.take(id);
        if (!request) {
            return;
        }
        auto* data = std::get_if<std::pair<QByteArray, QString>>(&result);
        const ImageResultInfo info{.error =
                                       data ? std::nullopt : std::optional(std::get<PhotoError>(result))};
        std::get<ImageDataHandler> (*request)(data ? data->first : QByteArray(),
                                              data ? data->second : QString(), info);
    });
    // As for images, the refusal is posted and answers through the table.
    if (const auto error = readError(asset->localIdentifier)) {
        postResult(deliver, Result(*error));
        return id;
    }
    mediaWorker_.post([loader = loader_.get(), asset, cancelled, deliver]() mutable {
        if (!*cancelled) {
            postResult(std::move(deliver), loader->imageData(*asset));
        }
    });
    return id;
}

void PhotoStore::cancelImageRequest(RequestId id) {
    auto handler = imageRequests_.cancel(id);
    // Nothing to do for an id that is unknown, already answered or already cancelled.
    if (!handler) {
        return;
    }
    const ImageResultInfo cancelled{.cancelled = true};
    // The handler is out of the table by now, so it travels as the posted value and is told later,
    // with `cancelled` set and no error.
    postResult(lifetime_.guard([cancelled](ImageRequest request) {
        if (auto* image = std::get_if<ImageHandler>(&request)) {
            (*image)(QImage(), cancelled);
        } else {
            std::get<ImageDataHandler>(request)(QByteArray(), QString(), cancelled);
        }
    }),
               std::move(*handler));
}

void PhotoStore::startCachingImages(const std::vector<AssetRef>& assets, QSize targetSize, ContentMode mode) {
    // Pre-caching is a hint without a completion, so missing access ends it silently.
    if (rules::readAccessError(*content_, options_.client)) {
        return;
    }
    // Recorded at once, before the job is posted, so that a stop made right after this call can
    // still withdraw it.
    for (const auto& asset : assets) {
        cachingWishes_->want(asset->localIdentifier, targetSize, mode);
    }
    mediaWorker_.post([loader = loader_.get(), wishes = cachingWishes_, assets, targetSize, mode] {
        for (const auto& asset : assets) {
            // Asked for each asset just before its decode. If 50 tiles are started and 30
            // withdrawn before the worker comes to them, 20 are decoded.
            if (wishes->wanted(asset->localIdentifier, targetSize, mode)) {
                loader->startCaching(*asset, targetSize, mode);
            }
        }
    });
}

void PhotoStore::stopCachingImages(const std::vector<AssetRef>& assets, QSize targetSize, ContentMode mode) {
    // There is no access check: a pre-cache can be stopped after access has been lost.
    for (const auto& asset : assets) {
        cachingWishes_->withdraw(asset->localIdentifier, targetSize, mode);
    }
    // Withdrawing the wish stops decodes still to come; this job deals with images already in the
    // cache.
    mediaWorker_.post([loader = loader_.get(), assets, targetSize, mode] {
        for (const auto& asset : assets) {
            loader->stopCaching(*asset, targetSize, mode);
        }
    });
}

void PhotoStore::stopCachingImagesForAllAssets() {
    cachingWishes_->withdrawAll();
    // The wishes are cleared first, so a start job still queued finds nothing wanted.
    mediaWorker_.post([loader = loader_.get()] { loader->stopCachingAll(); });
}

RequestId PhotoStore::requestData(const AssetResource& resource, DataHandler onData, Completion completion,
                                  int piecesAhead) {
    const RequestId id = nextRequestId_++;
    auto state = std::make_shared<ReadState>();
    state->storageKey = resource.storageKey;
    // At least one byte, since a read of zero bytes returns nothing and readNext() would take that
    // for the end.
    state->chunkSize = std::max<qint64>(options_.resourceChunkSize, 1);
    // Zero, or anything below it, turns pacing off.
    state->piecesAhead = std::max(piecesAhead, 0);
    // The state is stored with the request, so releaseDataPiece() can find it by id.
    state->cancelled = dataRequests_.add(id, {std::move(onData), std::move(completion), state});
    // Looks the request up without removing it, as more pieces follow. A piece already posted when
    // the request is cancelled finds no entry and is dropped.
    state->deliverPiece = [piece = lifetime_.guard([this, id](QByteArray bytes) {
        if (auto* request = dataRequests_.find(id)) {
            request->onData(std::move(bytes));
        }
    })](QByteArray bytes) { postResult(piece, std::move(bytes)); };
    // Takes the request out, so the completion is called once and pieces can no longer reach the
    // caller.
    state->deliverEnd = [end = lifetime_.guard([this, id](std::optional<PhotoError> error) {
        if (auto request = dataRequests_.take(id)) {
            request->completion(error);
        }
    })](std::optional<PhotoError> error) { postResult(end, error); };
    if (const auto error = readError(resource.assetLocalIdentifier)) {
        state->deliverEnd(error);
        return id;
    }
    mediaWorker_.post([this, state] { readNext(state); });
    return id;
}

void PhotoStore::readNext(const std::shared_ptr<ReadState>& state) {
    // Ends the chain by posting no further turn. The caller is told by cancelDataRequest(), so
    // nothing is delivered here.
    if (*state->cancelled) {
        return;
    }
    // Opened on the first turn, on the media worker, and kept for the later ones.
    if (!state->device) {
        state->device = catalog_->openResource(state->storageKey);
        if (!state->device) {
            state->deliverEnd(PhotoError::MissingResource);
            return;
        }
    }
    // With `piecesAhead` 2, two pieces are read and the third turn parks. One release brings the
    // count to 1, a further piece is read, and the next turn parks again.
    if (state->piecesAhead > 0 && state->unreleased >= state->piecesAhead) {
        state->parked = true; // releaseDataPiece reads on
        return;
    }
    const QByteArray piece = state->device->read(state->chunkSize);
    // An empty piece is the end or a failed read, and atEnd() tells which. Ten bytes in chunks of
    // 4 give pieces of 4, 4 and 2, then an empty one that completes without an error.
    if (piece.isEmpty()) {
        state->deliverEnd(state->device->atEnd() ? std::nullopt : std::optional(PhotoError::Storage));
        return;
    }
    ++state->unreleased;
    state->deliverPiece(piece);
    // One piece per turn, so other requests on the worker are not held up by a long file.
    mediaWorker_.post([this, state] { readNext(state); });
}

void PhotoStore::releaseDataPiece(RequestId id) {
    const DataRequest* request = dataRequests_.find(id);
    // A release that arrives after the end or a cancellation has no reading left to resume.
    if (request == nullptr) {
        return;
    }
    // Counted on the media worker, where readNext() also changes the count, so no lock is needed.
    mediaWorker_.post([this, state = request->state] {
        --state->unreleased;
        // Only a parked read is resumed. Otherwise its next turn is already queued or the read has
        // ended, and a second readNext() would start a second chain on the same device.
        if (state->parked) {
            state->parked = false;
            readNext(state);
        }
    });
}

void PhotoStore::cancelDataRequest(RequestId id) {
    // An id that has ended already is ignored, so the completion cannot be called twice.
    if (auto request = dataRequests_.cancel(id)) {
        postResult(lifetime_.guard([](Completion completion) { completion(PhotoError::UserCancelled); }),
                   std::move(request->completion));
    }
}

// Changes -------------------------------------------------------------------------------------------------

void PhotoStore::commitEdit(CatalogEdit edit, Completion completion) {
    using Result = std::variant<LibraryActor::Committed, PhotoError>;
    // Publishes before completing, so the completion finds the edit in the store's state. Such
    // edits do not wait in `changes_` and ask for no confirmation.
    auto deliver = lifetime_.guard([this, completion = std::move(completion)](Result result) {
        if (auto* committed = std::get_if<LibraryActor::Committed>(&result)) {
            publish(std::move(committed->after), std::move(committed->before));
        }
        if (completion) {
            const auto* error = std::get_if<PhotoError>(&result);
            completion(error ? std::optional(*error) : std::nullopt);
        }
    });
    catalogWorker_.post(
        [actor = actor_.get(), edit = std::move(edit), deliver = std::move(deliver)]() mutable {
            postResult(std::move(deliver), actor->commit({.edit = std::move(edit)}));
        });
}

void PhotoStore::performChanges(ChangeBlock block, Completion completion) {
    changes_.push_back(
        std::make_shared<PendingChange>(PendingChange{std::move(block), std::move(completion), {}}));
    // While a change is under way this one just waits; finishChange() starts it in its turn.
    if (!changing_) {
        startNextChange();
    }
}

void PhotoStore::startNextChange() {
    // Stays true until the queue is found empty, through preparing, the user's confirmation and
    // the commit, so a later block is prepared after the one before has finished.
    changing_ = !changes_.empty();
    if (!changing_) {
        return;
    }
    auto change = changes_.front();
    changes_.pop_front();
    using Result = std::variant<LibraryActor::Prepared, PhotoError>;
    // The guard's copy of `change` keeps it alive, as it has left the queue.
    auto deliver = lifetime_.guard([this, change](Result result) {
        if (const auto* error = std::get_if<PhotoError>(&result)) {
            finishChange(change, *error);
            return;
        }
        change->prepared = std::move(std::get<LibraryActor::Prepared>(result));
        confirmAndCommit(change);
    });
    // Just the block goes to the worker; the completion stays in the change and is called on the
    // main thread.
    catalogWorker_.post(
        [actor = actor_.get(), block = std::move(change->block), deliver = std::move(deliver)]() mutable {
            postResult(std::move(deliver), actor->prepare(block));
        });
}

void PhotoStore::confirmAndCommit(std::shared_ptr<PendingChange> change) {
    const auto& prepared = *change->prepared;
    // A change that altered nothing succeeds without a commit, so the observers hear nothing of
    // it.
    if (prepared.edit.insertions.empty() && prepared.edit.deletions.isEmpty()) {
        finishChange(change, std::nullopt); // nothing to commit
        return;
    }
    // The user is asked only when assets are listed as deleted; other changes go straight to the
    // commit.
    if (prepared.deletedAssets.empty()) {
        commitPrepared(std::move(change));
        return;
    }
    // With no way to ask, a deletion is refused and not carried out unasked.
    if (!options_.confirmDeletion) {
        finishChange(change, PhotoError::UserCancelled);
        return;
    }
    // Later changes stay queued until the answer comes, and a second answer is ignored.
    options_.confirmDeletion(prepared.deletedAssets,
                             once<bool>(lifetime_.guard([this, change](bool confirmed) {
                                 if (confirmed) {
                                     commitPrepared(change);
                                 } else {
                                     finishChange(change, PhotoError::UserCancelled);
                                 }
                             })));
}

void PhotoStore::commitPrepared(std::shared_ptr<PendingChange> change) {
    using Result = std::variant<LibraryActor::Committed, PhotoError>;
    auto deliver = lifetime_.guard([this, change](Result result) {
        if (auto* committed = std::get_if<LibraryActor::Committed>(&result)) {
            // The observers are told before the completion is called.
            publish(std::move(committed->after), std::move(committed->before));
            finishChange(change, std::nullopt);
        } else {
            finishChange(change, std::get<PhotoError>(result));
        }
    });
    // Moves the prepared edit out of the change, so this can be done once per change.
    catalogWorker_.post([actor = actor_.get(), prepared = std::move(*change->prepared),
                         deliver = std::move(deliver)]() mutable {
        postResult(std::move(deliver), actor->commit(std::move(prepared)));
    });
}

void PhotoStore::finishChange(const std::shared_ptr<PendingChange>& change, std::optional<PhotoError> error) {
    // Called while `changing_` is still true, so a performChanges() made from the completion is
    // queued behind the changes already waiting.
    if (change->completion) {
        change->completion(error);
    }
    // Needed after failures too: without it the queue would stand still.
    startNextChange();
}

} // namespace tavrin::photostore
