#pragma once

#include "CaptureSaver.h"
#include "MediaImport.h"
#include "PhotoAssets.h"
#include "PhotoSender.h"
#include "RecentPhotoCache.h"
#include "RecentPhotoDisk.h"
#include "platform/photostore/PhotoStore.h"
#include "platform/runtime/Async.h"
#include "platform/runtime/Lifetime.h"
#include "platform/runtime/Scheduler.h"
#include "platform/runtime/SerialExecutor.h"
#include "platform/settings/AppContainer.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tavrin::photos {

// Why assets could not be moved to Recently Deleted.
enum class DeletionError { NoAccess, Unavailable, Unsupported };

QString description(DeletionError error);

class DeletionFailure final : public std::exception {
public:
    explicit DeletionFailure(DeletionError error);
    DeletionError error() const { return error_; }
    const char* what() const noexcept override { return what_.c_str(); }

private:
    DeletionError error_;
    std::string what_;
};

// The application's model of the photo library: the read-write authorization and the ordered list the
// Photos tab shows, kept current as the library changes, with arrived photos shown before the library
// reports them. It never asks for access; the next refresh picks up a new status.
//
// Main thread only. The store and scheduler outlive the model; tasks it hands out must end before it
// goes.
class TavrinPhotos final : public QObject, private photostore::ChangeObserver {
    Q_OBJECT
    Q_PROPERTY(int authorization READ authorizationCode NOTIFY authorizationChanged)
    Q_PROPERTY(int assetCount READ assetCount NOTIFY assetsChanged)
    Q_PROPERTY(bool defersLibraryUpdates READ defersLibraryUpdates WRITE setDefersLibraryUpdates NOTIFY
                   defersLibraryUpdatesChanged)

public:
    // Small pure insertions are applied in place; larger changes rebuild the list.
    static constexpr std::size_t maxInPlaceInsertions = 24;

    // With full access the recent-thumbnail cache is read from the container's caches at once.
    TavrinPhotos(photostore::PhotoStore& store, Scheduler& scheduler, const AppContainer& container,
                 QObject* parent = nullptr);
    ~TavrinPhotos() override;

    // The library's store, whose image requests and pre-caching serve thumbnails.
    photostore::PhotoStore& images() const { return store_; }

    photostore::AuthorizationStatus authorization() const { return authorization_; }
    int authorizationCode() const { return int(authorization_); }
    const PhotoAssets& assets() const { return assets_; }
    int assetCount() const { return int(assets_.count()); }

    // Thumbnails of the newest assets as last saved, drawn before the library loads.
    const RecentPhotos& recent() const { return recent_; }
    // How many of the newest assets the recent cache keeps.
    void setRecentCapacity(int capacity);
    // A current cached thumbnail of at least `pixels`, or none.
    std::optional<QImage> cachedThumbnail(const photostore::Asset& asset, int pixels) const {
        return recentCache_.cachedThumbnail(asset, pixels);
    }
    bool needsRecentThumbnail(const photostore::Asset& asset, int pixels) const {
        return recentCache_.needsThumbnail(asset, pixels);
    }
    // Offers a freshly loaded grid thumbnail to the recent cache.
    void cacheThumbnail(QImage image, const photostore::Asset& asset, int pixels) {
        recentCache_.cacheThumbnail(std::move(image), asset, pixels);
    }

    // Re-reads the authorization and starts or resets the tracking of the library.
    void refresh(bool force);
    // A forced refresh, then waits until the list is current; a cancelled token ends the wait with
    // CancellationError.
    Task<> refreshAndWait(CancellationToken token = {});

    // A list someone lets go of, to be freed on the library's worker: the last copy of a long one takes
    // a while to free, which is then not done on the main thread.
    void release(PhotoAssets replaced);

    // No fetch, list build or comparison of a library change is under way.
    bool isSettled() const { return !isBusy(); }

    // While set, library results are held back; clearing it applies the newest one in one step.
    bool defersLibraryUpdates() const { return defersLibraryUpdates_; }
    void setDefersLibraryUpdates(bool defers);

    // Shows freshly received photos before the library's change notice lists them.
    Task<> resolveArrivals(QSet<QString> localIdentifiers, CancellationToken token = {});
    // Moves the assets to Recently Deleted after the user confirms. Throws DeletionFailure or
    // PhotoStoreFailure (UserCancelled when declined).
    Task<> deleteFromLibrary(QStringList localIdentifiers);

    // See CaptureSaver.
    Task<QString> saveCapture(CameraDraftDisk& drafts, TavrinCapture capture,
                              std::shared_ptr<CaptureSlot> slot, CancellationToken token = {}) {
        return CaptureSaver::saveCapture(store_, drafts, std::move(capture), std::move(slot),
                                         std::move(token));
    }

    // See MediaImport.
    static Task<std::optional<QString>> importMediaIfNeeded(photostore::PhotoStore& store,
                                                            SerialExecutor& prober, QString path,
                                                            QString name, CancellationToken token = {}) {
        return MediaImport::importMediaIfNeeded(store, prober, std::move(path), std::move(name),
                                                std::move(token));
    }
    // See PhotoSender: the originals of `assets` through `through`, the Mac link or the other phone's.
    Task<std::optional<double>> send(std::vector<photostore::AssetRef> assets, std::vector<QUuid> previewIDs,
                                     PhotoSendLink& through, PhotoSender::Acknowledge acknowledge,
                                     CancellationToken token = {}) {
        return sender_.send(std::move(assets), std::move(previewIDs), through, std::move(acknowledge),
                            std::move(token));
    }

    static Task<QString> importTrialCube(photostore::PhotoStore& store, SerialExecutor& prober,
                                         QString artworkPath, QString temporaryFolder,
                                         CancellationToken token = {}) {
        return MediaImport::importTrialCube(store, prober, std::move(artworkPath), std::move(temporaryFolder),
                                            std::move(token));
    }

Q_SIGNALS:
    void authorizationChanged();
    void assetsChanged();
    void recentChanged();
    void defersLibraryUpdatesChanged();

private:
    using Insertions = std::optional<std::vector<photostore::AssetRef>>;

    void photoLibraryDidChange(const photostore::PhotoChange& change) override;
    // A library change compared with the list on the builder's worker: its details, and for a small pure
    // insertion into the list then shown, that list with the insertions.
    struct DetailedChange {
        std::optional<photostore::FetchResultChangeDetails> details;
        std::optional<PhotoAssets> inserted;
    };
    void changeDetailed(quint64 generation, photostore::FetchResultRef before, quint64 read,
                        DetailedChange detailed);
    void takeChange(const photostore::FetchResultRef& before, quint64 read, DetailedChange& detailed);
    void startFetch();
    void cancelFetch();
    void cancelBuild();
    void updateAssets(const photostore::FetchResultRef& result, Insertions insertions, quint64 read);
    void apply(const photostore::FetchResultRef& result, Insertions insertions);
    void show(PhotoAssets list, quint64 read);
    void showWithArrivals();
    void publish(PhotoAssets list);
    void publishRecent(RecentPhotos recent);
    void invalidateArrivalLookups();
    void clearDeferred();
    bool isBusy() const { return fetching_ || building_ || detailing_; }
    void wakeIdleWaiters();
    bool listsAll(const QSet<QString>& identifiers) const;
    Task<> lookUpArrivals(QSet<QString> identifiers, CancellationToken token);

    photostore::PhotoStore& store_;
    Scheduler& scheduler_;

    photostore::AuthorizationStatus authorization_;
    PhotoAssets assets_;
    bool observing_ = false;

    bool fetching_ = false;
    quint64 fetchGeneration_ = 0;
    bool refreshAfterFetch_ = false;
    bool building_ = false;
    std::shared_ptr<std::atomic<bool>> buildCancelled_;
    // A library change is being compared with the list on the builder's worker.
    bool detailing_ = false;
    quint64 changeGeneration_ = 0;
    std::vector<std::function<void()>> idleWaiters_;

    // Each fetch started and each change notice taken is a read of the library, numbered in order; the
    // newest result and the list shown remember the read they came from.
    quint64 libraryReads_ = 0;
    photostore::FetchResultRef libraryResult_;
    quint64 libraryResultRead_ = 0;
    bool defersLibraryUpdates_ = false;
    photostore::FetchResultRef deferredLibraryResult_;
    Insertions deferredInsertions_;
    PhotoAssets libraryAssets_;
    // A photo found by its identifier before the library list holds it. It stays shown until a list is
    // shown that holds it or that was read after it was found (one without it: it went meanwhile), so a
    // held-back list never takes it off the grid.
    struct ConfirmedArrival {
        photostore::AssetRef asset;
        quint64 foundAfterRead = 0;
    };
    QHash<QString, ConfirmedArrival> confirmedArrivals_;
    quint64 arrivalRevision_ = 0;

    RecentPhotos recent_;
    RecentPhotoDisk recentDisk_;
    RecentPhotoCache recentCache_;

    StoreResourceReader originals_{store_};
    PhotoSender sender_;

    Lifetime lifetime_;
    // Last: its pending builds finish before the rest goes.
    SerialExecutor builder_{"photo-assets"};
};

} // namespace tavrin::photos
