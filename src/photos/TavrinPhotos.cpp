/*
 * Follows the photo library and publishes it as one ordered list. A refresh starts a fetch, and a
 * change notice is compared with the last result; both lead to a new result that is held back,
 * inserted into the list or built anew. Then show() settles the arrivals, showWithArrivals()
 * merges those still open and publish() makes the list visible. Builds and comparisons run on one
 * serial worker and answer on the main thread, where generation numbers and cancel flags drop
 * answers overtaken meanwhile. Read numbers tell whether a list is newer than a found arrival.
 */
#include "TavrinPhotos.h"

#include "ImportError.h"
#include "StoreAwaiters.h"

#include <coroutine>

namespace tavrin::photos {
namespace {

using photostore::AccessLevel;
using photostore::AssetRef;
using photostore::AuthorizationStatus;
using photostore::FetchResultRef;

// Waits before each look-up for an arrival, in seconds.
constexpr double arrivalWaits[] = {0, 0.065, 0.150, 0.300};

StoreAnswer<FetchResultRef> fetchLibrary(photostore::PhotoStore& store, QStringList identifiers) {
    return StoreAnswer<FetchResultRef>([&store, identifiers = std::move(identifiers)](auto answer) {
        store.fetchAssets(identifiers, std::move(answer));
    });
}

// Resumes once `registration` calls back, or when the token is cancelled (on the next turn, or inside
// the call when its owner abandons it); then a cancelled token throws CancellationError. Whichever comes
// first resumes the waiter: the other finds it gone.
class Wake {
public:
    Wake(std::function<void(std::function<void()>)> registration, CancellationToken token)
        : registration_(std::move(registration)), token_(std::move(token)) {}
    // A token cancelled beforehand does not suspend the task: await_resume() throws at once and
    // nothing is registered.
    bool await_ready() const { return token_.isCancelled(); }
    void await_suspend(std::coroutine_handle<> waiter) {
        // The callbacks share the handle on the heap because a copy can outlive this object: after
        // a cancellation the one in idleWaiters_ stays until the next wake, finds null and does
        // nothing.
        auto pending = std::make_shared<std::coroutine_handle<>>(waiter);
        const auto resume = [pending] {
            if (auto handle = std::exchange(*pending, nullptr)) {
                handle.resume();
            }
        };
        cancelled_ = token_.onCancel([resume] { postToMain(resume); });
        abandoned_ = token_.onAbandon(resume);
        registration_(resume);
    }
    void await_resume() const { token_.checkCancellation(); }

private:
    std::function<void(std::function<void()>)> registration_;
    CancellationToken token_;
    CancellationRegistration cancelled_;
    CancellationRegistration abandoned_;
};

// A change that only inserted a few assets: the list takes them in place instead of being built anew.
bool isSmallPureInsertion(const photostore::FetchResultChangeDetails& details) {
    // Removed, changed or moved assets need a rebuild, as inserting cannot express them. 24
    // insertions pass and 25 do not; a change with no index at all passes too.
    return details.hasIncrementalChanges && !details.hasMoves() && details.removedIndexes.empty() &&
           details.changedIndexes.empty() &&
           details.insertedIndexes.size() <= TavrinPhotos::maxInPlaceInsertions;
}

} // namespace

QString description(DeletionError error) {
    switch (error) {
    case DeletionError::NoAccess:
        return QStringLiteral("Photos access is required to delete these items.");
    case DeletionError::Unavailable:
        return QStringLiteral("One or more items are no longer available in Photos.");
    case DeletionError::Unsupported:
        return QStringLiteral("Photos can’t move every item in this selection to Recently Deleted.");
    }
    return {};
}

DeletionFailure::DeletionFailure(DeletionError error)
    : error_(error), what_(description(error).toStdString()) {}

// Reads the status and, with full access, the cached thumbnails, but neither observes nor fetches:
// that begins with the first refresh() that finds access.
TavrinPhotos::TavrinPhotos(photostore::PhotoStore& store, Scheduler& scheduler, const AppContainer& container,
                           QObject* parent)
    : QObject(parent), store_(store), scheduler_(scheduler),
      authorization_(store.authorizationStatus(AccessLevel::ReadWrite)), recentDisk_(container.caches()),
      recentCache_(recentDisk_, scheduler,
                   {.fullAccess = [this] { return authorization_ == AuthorizationStatus::Authorized; },
                    .assetCount = [this] { return assetCount(); },
                    .publish = [this](RecentPhotos recent) { publishRecent(std::move(recent)); }}),
      sender_(originals_, container.tmp()) {
    if (authorization_ == AuthorizationStatus::Authorized) {
        recent_ = recentDisk_.read();
        recentCache_.restore(recent_);
    } else {
        recentDisk_.remove();
    }
}

TavrinPhotos::~TavrinPhotos() {
    // The flag tells a running build that its list is unwanted, because builder_, destroyed first
    // as the last member, waits for its pending work.
    if (buildCancelled_) {
        *buildCancelled_ = true;
    }
    if (observing_) {
        store_.removeObserver(*this);
    }
}

// A forced call or a new status drops the look-ups, build and held result that rest on the old
// state. A new status also empties the lists; a forced call alone leaves the shown list up until
// the fetch replaces it.
void TavrinPhotos::refresh(bool force) {
    const AuthorizationStatus status = store_.authorizationStatus(AccessLevel::ReadWrite);
    const bool statusChanged = status != authorization_;
    if (force || statusChanged) {
        invalidateArrivalLookups();
        cancelBuild();
        clearDeferred();
        if (statusChanged) {
            authorization_ = status;
            cancelFetch();
            libraryResult_.reset();
            libraryAssets_ = PhotoAssets();
            confirmedArrivals_.clear();
            refreshAfterFetch_ = false;
            recentCache_.reset();
            if (assets_.result()) {
                publish(PhotoAssets());
            }
            if (!recent_.thumbnails.empty()) {
                publishRecent({});
            }
            if (status != AuthorizationStatus::Authorized) {
                recentDisk_.remove();
            }
            Q_EMIT authorizationChanged();
        }
    }
    if (photostore::grantsAccess(status)) {
        if (!observing_) {
            store_.addObserver(*this);
            observing_ = true;
        }
        if (!fetching_ && (force || !libraryResult_)) {
            startFetch();
        } else if (fetching_ && force) {
            // The running fetch may have read the library before this call, so its result is
            // dropped and a second fetch follows.
            refreshAfterFetch_ = true;
        }
    }
    // Dropping the build may have ended the last work, as when access is lost, and no later answer
    // would wake the waiters.
    wakeIdleWaiters();
}

Task<> TavrinPhotos::refreshAndWait(CancellationToken token) {
    refresh(true);
    if (isBusy()) {
        co_await Wake([this](std::function<void()> wake) { idleWaiters_.push_back(std::move(wake)); },
                      std::move(token));
    }
}

void TavrinPhotos::setDefersLibraryUpdates(bool defers) {
    if (defers == defersLibraryUpdates_) {
        return;
    }
    defersLibraryUpdates_ = defers;
    Q_EMIT defersLibraryUpdatesChanged();
    // The held insertions cover the held results together: notices of 20 and 10 new assets make
    // 30, above the limit of 24, so apply() rebuilds once.
    if (!defers && deferredLibraryResult_) {
        const FetchResultRef result = std::exchange(deferredLibraryResult_, nullptr);
        Insertions insertions = std::exchange(deferredInsertions_, std::nullopt);
        apply(result, std::move(insertions));
    }
}

void TavrinPhotos::startFetch() {
    fetching_ = true;
    const quint64 generation = ++fetchGeneration_;
    // Numbered at the start, since the answer may show the library as it was then: an arrival
    // found while the fetch runs gets this same number, so show() does not take the fetched list
    // for a newer one.
    const quint64 read = ++libraryReads_;
    photostore::FetchOptions options;
    options.mediaTypes = {photostore::MediaType::Image, photostore::MediaType::Video};
    store_.fetchAssets(options, lifetime_.guard([this, generation, read](FetchResultRef result) {
        if (generation != fetchGeneration_) {
            return; // dropped by a change of status
        }
        fetching_ = false;
        if (std::exchange(refreshAfterFetch_, false)) {
            startFetch();
        } else {
            updateAssets(result, std::nullopt, read);
        }
        wakeIdleWaiters();
    }));
}

void TavrinPhotos::cancelFetch() {
    // The store's request goes on; the new generation only makes the handler in startFetch()
    // ignore its answer.
    ++fetchGeneration_;
    fetching_ = false;
}

void TavrinPhotos::cancelBuild() {
    // The build and its answer share the flag, so resetting the pointer only lets go of it here:
    // the answer still finds it set and leaves building_ alone, which may by then belong to a
    // newer build.
    if (buildCancelled_) {
        *buildCancelled_ = true;
        buildCancelled_.reset();
    }
    building_ = false;
}

void TavrinPhotos::clearDeferred() {
    deferredLibraryResult_.reset();
    deferredInsertions_.reset();
}

void TavrinPhotos::updateAssets(const FetchResultRef& result, Insertions insertions, quint64 read) {
    // Insertions are usable only when they were made against the list shown or extend a result
    // already held. While a build is under way the list lags behind the last result, and they are
    // dropped in favour of a rebuild.
    const bool leadsFromShown = libraryResult_ == libraryAssets_.result() || deferredLibraryResult_;
    if (!leadsFromShown) {
        insertions.reset();
    }
    libraryResult_ = result;
    libraryResultRead_ = read;
    // The first list is applied even while updates are deferred, as there is none to keep on
    // screen.
    if (defersLibraryUpdates_ && libraryAssets_.result()) {
        // Held insertions add up while each result brings some. One result without them leaves
        // none, and later ones cannot bring them back, so ending the deferral rebuilds the list.
        if (deferredLibraryResult_ && insertions) {
            if (deferredInsertions_) {
                deferredInsertions_->insert(deferredInsertions_->end(), insertions->begin(),
                                            insertions->end());
            }
        } else {
            deferredInsertions_ = std::move(insertions);
        }
        deferredLibraryResult_ = result;
        return;
    }
    apply(result, std::move(insertions));
}

void TavrinPhotos::apply(const FetchResultRef& result, Insertions insertions) {
    cancelBuild();
    // What is applied is the newest result, held back or not.
    const quint64 read = libraryResultRead_;
    // A list of 100 with 3 insertions is changed in place only if the result counts 103; any other
    // sum means the insertions do not explain the result, and the list is rebuilt.
    if (insertions && insertions->size() <= maxInPlaceInsertions && libraryAssets_.result() &&
        libraryAssets_.count() + insertions->size() == result->count()) {
        PhotoAssets list = libraryAssets_;
        list.insert(*insertions, result);
        show(std::move(list), read);
        return;
    }
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    buildCancelled_ = cancelled;
    building_ = true;
    auto done = lifetime_.guard([this, cancelled, read](PhotoAssets list) {
        if (*cancelled) {
            return; // a newer change replaced this build
        }
        buildCancelled_.reset();
        building_ = false;
        show(std::move(list), read);
        wakeIdleWaiters();
    });
    builder_.post([result, cancelled, done = std::move(done)]() mutable {
        PhotoAssets list = PhotoAssets::ordered(result, cancelled.get());
        postToMain([done = std::move(done), list = std::move(list)]() mutable { done(std::move(list)); });
    });
}

void TavrinPhotos::show(PhotoAssets list, quint64 read) {
    PhotoAssets previous = std::exchange(libraryAssets_, std::move(list));
    for (auto it = confirmedArrivals_.begin(); it != confirmedArrivals_.end();) {
        // An arrival is settled when the list holds it or was read later: found after read 4, it
        // survives a list of read 4 that lacks it and goes with one of read 5.
        const bool decided = libraryAssets_.contains(it.key()) || read > it->foundAfterRead;
        it = decided ? confirmedArrivals_.erase(it) : std::next(it);
    }
    showWithArrivals();
    release(std::move(previous));
}

void TavrinPhotos::showWithArrivals() {
    PhotoAssets shown = libraryAssets_;
    if (!confirmedArrivals_.isEmpty()) {
        std::vector<AssetRef> arrived;
        arrived.reserve(std::size_t(confirmedArrivals_.size()));
        for (const ConfirmedArrival& arrival : std::as_const(confirmedArrivals_)) {
            arrived.push_back(arrival.asset);
        }
        shown.insert(arrived);
        // Arrivals are shown all together or not at all: if one is absent after the insertion, the
        // plain library list is published. They stay in confirmedArrivals_ and are tried again at
        // the next call.
        const bool allShown = std::all_of(confirmedArrivals_.keyBegin(), confirmedArrivals_.keyEnd(),
                                          [&shown](const QString& id) { return shown.contains(id); });
        if (!allShown) {
            shown = libraryAssets_;
        }
    }
    // With limited access the recent cache is not kept.
    if (authorization_ == AuthorizationStatus::Authorized) {
        recentCache_.updateCandidates(shown);
    }
    publish(std::move(shown));
}

void TavrinPhotos::publishRecent(RecentPhotos recent) {
    recent_ = std::move(recent);
    Q_EMIT recentChanged();
}

void TavrinPhotos::setRecentCapacity(int capacity) {
    if (capacity == recentCache_.capacity()) {
        return;
    }
    recentCache_.setCapacity(capacity);
    if (authorization_ == AuthorizationStatus::Authorized && assets_.result()) {
        recentCache_.updateCandidates(assets_);
    }
}

void TavrinPhotos::publish(PhotoAssets list) {
    PhotoAssets previous = std::exchange(assets_, std::move(list));
    Q_EMIT assetsChanged();
    release(std::move(previous));
}

void TavrinPhotos::release(PhotoAssets replaced) {
    builder_.post([replaced = std::move(replaced)] {});
}

// Only the look-ups in flight: the photos already found stay shown until a newer list decides on them.
void TavrinPhotos::invalidateArrivalLookups() {
    ++arrivalRevision_;
}

void TavrinPhotos::wakeIdleWaiters() {
    if (isBusy() || idleWaiters_.empty()) {
        return;
    }
    // The waiters are taken out first and resumed on a later turn, so a task that waits again
    // joins the new vector and none runs in the middle of the caller.
    for (auto& wake : std::exchange(idleWaiters_, {})) {
        postToMain(std::move(wake));
    }
}

void TavrinPhotos::photoLibraryDidChange(const photostore::PhotoChange& change) {
    // The notice takes its number before refresh() can start a fetch, so a fetch begun there
    // counts as the newer read: notice 7, fetch 8.
    const quint64 read = ++libraryReads_;
    invalidateArrivalLookups();
    refresh(false);
    // The fetch may have read the library before the change, so the notice is not compared with
    // anything; a second fetch brings the change in.
    if (fetching_) {
        cancelBuild();
        clearDeferred();
        refreshAfterFetch_ = true;
        wakeIdleWaiters();
        return;
    }
    if (!libraryResult_) {
        return;
    }
    // Comparing the library with the list takes as long as the list is long: it is done on the builder's
    // worker. The answer of a change that a later change, a fetch or a new status overtook is dropped.
    const quint64 generation = ++changeGeneration_;
    detailing_ = true;
    auto done = lifetime_.guard([this, generation, read, before = libraryResult_,
                                 base = libraryAssets_.revision()](DetailedChange detailed) mutable {
        // A list shown meanwhile (a build that ended) is not the one the insertions were made into.
        if (detailed.inserted && libraryAssets_.revision() != base) {
            detailed.inserted.reset();
        }
        changeDetailed(generation, std::move(before), read, std::move(detailed));
    });
    builder_.post(
        [change, before = libraryResult_, shown = libraryAssets_, done = std::move(done)]() mutable {
            DetailedChange detailed{change.changeDetails(before), std::nullopt};
            const auto& details = detailed.details;
            if (details && isSmallPureInsertion(*details)) {
                // The list with the insertions, made here too: on the main thread only taken.
                shown.insert(details->insertedObjects, details->after);
                detailed.inserted = std::move(shown);
            }
            postToMain([done = std::move(done), detailed = std::move(detailed)]() mutable {
                done(std::move(detailed));
            });
        });
}

void TavrinPhotos::changeDetailed(quint64 generation, photostore::FetchResultRef before, quint64 read,
                                  DetailedChange detailed) {
    // A later change's answer follows this one's.
    if (generation == changeGeneration_) {
        detailing_ = false;
        takeChange(before, read, detailed);
    }
    // The results compared may hold the last copies of a long list once the list moved on.
    builder_.post([before = std::move(before), detailed = std::move(detailed)] {});
    wakeIdleWaiters();
}

void TavrinPhotos::takeChange(const photostore::FetchResultRef& before, quint64 read, DetailedChange& detailed) {
    auto& details = detailed.details;
    // A fetch or a new status since the notice has replaced libraryResult_ or set fetching_, so
    // details counted from the old result would not fit.
    if (!details || before != libraryResult_ || fetching_) {
        return;
    }
    // The worker's list is taken only if the list shown is that of the last result, nothing is
    // deferred and the counts agree. Otherwise updateAssets() gets the inserted assets and chooses
    // between holding, inserting and rebuilding.
    const bool listAsMade = detailed.inserted && libraryResult_ == libraryAssets_.result() &&
                            !defersLibraryUpdates_ && !deferredLibraryResult_ &&
                            detailed.inserted->count() == details->after->count();
    if (listAsMade) {
        cancelBuild();
        libraryResult_ = details->after;
        libraryResultRead_ = read;
        show(std::move(*detailed.inserted), read);
        return;
    }
    Insertions insertions;
    if (isSmallPureInsertion(*details)) {
        insertions = details->insertedObjects;
    }
    updateAssets(details->after, std::move(insertions), read);
}

bool TavrinPhotos::listsAll(const QSet<QString>& identifiers) const {
    return std::all_of(identifiers.begin(), identifiers.end(),
                       [this](const QString& id) { return libraryAssets_.contains(id); });
}

// Looks for the photos up to four times, after waits of 0, 0.065, 0.15 and 0.3 seconds, 0.515 in
// total besides the look-ups. It ends early once the library list holds them all; found ones are
// shown through confirmedArrivals_.
Task<> TavrinPhotos::resolveArrivals(QSet<QString> localIdentifiers, CancellationToken token) {
    refresh(false);
    if (listsAll(localIdentifiers)) {
        co_return;
    }
    // Limited access gets a forced refresh in place of the look-ups, and the task does not wait
    // for its fetch.
    if (authorization_ == AuthorizationStatus::Limited) {
        refresh(true);
        co_return;
    }
    for (const double wait : arrivalWaits) {
        if (wait > 0) {
            try {
                co_await sleepFor(scheduler_, wait, token);
            } catch (const CancellationError&) {
                // Goes straight on to the checks, which stop.
            }
        }
        if (token.isCancelled() || authorization_ != AuthorizationStatus::Authorized) {
            co_return;
        }
        const quint64 revision = arrivalRevision_;
        if (listsAll(localIdentifiers)) {
            co_return;
        }
        QStringList missing;
        for (const QString& id : localIdentifiers) {
            if (!libraryAssets_.contains(id) && !confirmedArrivals_.contains(id)) {
                missing.append(id);
            }
        }
        // Everything unlisted is already found. The loop goes on, since a newer list may still
        // drop one, which is then looked up again.
        if (missing.isEmpty()) {
            continue;
        }
        auto lookUp = fetchLibrary(store_, missing);
        const FetchResultRef found = co_await lookUp;
        // The store is asked directly, because authorization_ follows only with the next
        // refresh().
        if (token.isCancelled() ||
            store_.authorizationStatus(AccessLevel::ReadWrite) != AuthorizationStatus::Authorized) {
            co_return;
        }
        if (revision != arrivalRevision_) {
            continue; // a library change came in between
        }
        bool added = false;
        for (const AssetRef& asset : found->assets()) {
            if (!libraryAssets_.contains(asset->localIdentifier) &&
                !confirmedArrivals_.contains(asset->localIdentifier)) {
                confirmedArrivals_.insert(asset->localIdentifier, {asset, libraryReads_});
                added = true;
            }
        }
        // Before the first list the photos are only remembered; the first show() merges those
        // still open.
        if (added && libraryAssets_.result()) {
            showWithArrivals();
        }
    }
}

// Checks everything before asking for the change, so one unsuitable asset refuses the whole
// selection: 3 asked for and 2 found deletes nothing. The list is not touched here; the library's
// change notice brings the deletion in.
Task<> TavrinPhotos::deleteFromLibrary(QStringList localIdentifiers) {
    if (!photostore::grantsAccess(store_.authorizationStatus(AccessLevel::ReadWrite))) {
        throw DeletionFailure(DeletionError::NoAccess);
    }
    if (localIdentifiers.isEmpty()) {
        throw DeletionFailure(DeletionError::Unavailable);
    }
    auto lookUp = fetchLibrary(store_, localIdentifiers);
    const FetchResultRef found = co_await lookUp;
    if (found->count() != std::size_t(localIdentifiers.size())) {
        throw DeletionFailure(DeletionError::Unavailable);
    }
    for (const AssetRef& asset : found->assets()) {
        if (asset->sourceType != photostore::SourceType::UserLibrary || !asset->canDelete) {
            throw DeletionFailure(DeletionError::Unsupported);
        }
    }
    QStringList identifiers;
    for (const AssetRef& asset : found->assets()) {
        identifiers.append(asset->localIdentifier);
    }
    auto change = performChanges(
        store_, [identifiers](photostore::ChangeRequest& request) { request.deleteAssets(identifiers); });
    if (const auto error = co_await change) {
        throw PhotoStoreFailure(*error);
    }
}

} // namespace tavrin::photos
