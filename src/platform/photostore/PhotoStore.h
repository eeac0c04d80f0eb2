#pragma once

#include "Asset.h"
#include "ChangeRequest.h"
#include "FetchResult.h"
#include "MemoryLibrary.h"
#include "PhotoChange.h"
#include "PhotoError.h"
#include "PhotoTypes.h"
#include "RequestTable.h"
#include "platform/runtime/Lifetime.h"
#include "platform/runtime/SerialExecutor.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace tavrin::photostore {

class Catalog;
class CatalogWatch;
class LibraryActor;
class CachingWishes;
class MediaLoader;
struct CatalogEdit;
struct LibraryContent;

// Told of every commit to the library, on the main thread.
class ChangeObserver {
public:
    virtual void photoLibraryDidChange(const PhotoChange& change) = 0;

protected:
    ~ChangeObserver() = default;
};

struct ImageResultInfo {
    // The request was cancelled before it had a result.
    bool cancelled = false;
    std::optional<PhotoError> error;
};

using Completion = std::function<void(std::optional<PhotoError> error)>;
using FetchHandler = std::function<void(FetchResultRef result)>;
using ImageHandler = std::function<void(QImage image, ImageResultInfo info)>;
using ImageDataHandler = std::function<void(QByteArray data, QString typeIdentifier, ImageResultInfo info)>;
using DataHandler = std::function<void(QByteArray piece)>;
// Runs on the store's worker, never on the main thread.
using ChangeBlock = std::function<void(ChangeRequest& request)>;
// Asks the user for access, on the main thread; the first call of `answer` (on the main thread) counts.
using AccessPrompt = std::function<void(AccessLevel level, std::function<void(AuthorizationStatus)> answer)>;
// Asks the user to confirm moving `assets` to Recently Deleted, on the main thread; the first call of
// `answer` (on the main thread) counts.
using DeletionConfirmation =
    std::function<void(std::vector<AssetRef> assets, std::function<void(bool confirmed)> answer)>;

// The device photo library: a catalog of assets and their resources, per-level authorization, a limited
// selection and Recently Deleted, kept in a folder (or in memory for tests).
//
// Main thread only. Work runs on the store's two workers (one for the catalog and changes, one for
// decoding and resource reads) and every handler is called later on the main thread, never inside the
// call that started it. Handlers of a store that is gone are not called.
class PhotoStore {
public:
    struct Options {
        Client client = Client::Application;
        // Asked when an application requests a level that is still not determined. Without it a request
        // answers the status as it is; the user sets it with the tool (or a setting) instead.
        AccessPrompt askForAccess;
        // Asked before assets go to Recently Deleted; without it every deletion is declined.
        DeletionConfirmation confirmDeletion;
        // Bytes per piece of a resource data request.
        qint64 resourceChunkSize = 256 * 1024;
        // For tests of crash safety: runs on the catalog worker inside each change's transaction, after
        // everything is written and just before the commit.
        std::function<void()> beforeCommit;
        // How long a change (or the creation of a library) waits for another one holding the library
        // before it fails with Busy. Changes hold it only to write their records.
        int lockWaitMilliseconds = 5000;
    };
    // The opened store, or why it could not be opened (Busy: try again).
    using OpenHandler = std::function<void(std::unique_ptr<PhotoStore> store, std::optional<PhotoError> error)>;

    // The library folder of the application container at `containerRoot`.
    static QString libraryFolder(const QString& containerRoot);
    // The library folder of the standard application container.
    static QString standardFolder();

    // A store over the library in `folder`, created if missing, opened and read on the store's own
    // worker: the handler is called later on the main thread.
    static void open(const QString& folder, Options options, OpenHandler opened);
    // The same, opened and read on the calling thread: for tools that have nothing else to do meanwhile.
    // None (logged) when it cannot be opened.
    static std::unique_ptr<PhotoStore> openNow(const QString& folder, Options options);
    // A store over a library in memory.
    static std::unique_ptr<PhotoStore> open(const MemoryLibrary& library, Options options);

    PhotoStore(const PhotoStore&) = delete;
    PhotoStore& operator=(const PhotoStore&) = delete;
    ~PhotoStore();

    Client client() const { return options_.client; }

    // Authorization. The status is the library's as last seen on the main thread.
    AuthorizationStatus authorizationStatus(AccessLevel level) const;
    // Asks the user once while the level is not determined; answers the status after that.
    void requestAuthorization(AccessLevel level, std::function<void(AuthorizationStatus)> handler);
    // The setting: sets a level's status for every store of the library.
    void setAuthorizationStatus(AccessLevel level, AuthorizationStatus status, Completion completion = {});
    // The assets an application with limited access sees (besides those it created).
    void setLimitedSelection(const QStringList& localIdentifiers, Completion completion = {});

    // Change notices go to each registered observer after every commit (this store's or another's).
    void addObserver(ChangeObserver& observer);
    void removeObserver(ChangeObserver& observer);

    // Fetches. Without read access the result is empty; with limited access it holds the selection and
    // the assets this application created.
    void fetchAssets(const FetchOptions& options, FetchHandler handler);
    void fetchAssets(const QStringList& localIdentifiers, FetchHandler handler);
    // Recently Deleted; empty for an application.
    void fetchRecentlyDeleted(FetchHandler handler);

    // One final image (never a degraded one) scaled down to `targetSize`, orientation applied; a video
    // gives its first picture. Cancelling calls the handler once with `cancelled` instead.
    RequestId requestImage(const AssetRef& asset, QSize targetSize, ContentMode mode, ImageHandler handler);
    // The original bytes of an image asset.
    RequestId requestImageData(const AssetRef& asset, ImageDataHandler handler);
    // Cancels an image or image data request; does nothing once it has answered.
    void cancelImageRequest(RequestId id);
    // Decodes ahead of image requests with the same size and mode, and releases them.
    void startCachingImages(const std::vector<AssetRef>& assets, QSize targetSize, ContentMode mode);
    void stopCachingImages(const std::vector<AssetRef>& assets, QSize targetSize, ContentMode mode);
    void stopCachingImagesForAllAssets();

    // A resource's bytes in order, in pieces of `resourceChunkSize`, then one completion. Cancelling
    // completes it with UserCancelled and no piece comes after. With `piecesAhead` above 0 no more than
    // that many delivered pieces are left unreleased (releaseDataPiece) before the next is read, so a
    // slow consumer holds only a few in memory.
    RequestId requestData(const AssetResource& resource, DataHandler onData, Completion completion,
                          int piecesAhead = 0);
    void releaseDataPiece(RequestId id);
    void cancelDataRequest(RequestId id);

    // Runs `block` on the worker, then commits what it asked for atomically: everything or nothing.
    // Deletions are confirmed first (declined: UserCancelled). Changes run one after another.
    void performChanges(ChangeBlock block, Completion completion);

private:
    struct PendingChange;
    struct ReadState;
    struct DataRequest {
        DataHandler onData;
        Completion completion;
        std::shared_ptr<ReadState> state;
    };
    using ImageRequest = std::variant<ImageHandler, ImageDataHandler>;

    explicit PhotoStore(Options options);
    // Takes the catalog opened and read; the store works from here on.
    void start(std::unique_ptr<Catalog> catalog, LibraryContent content);

    std::optional<PhotoError> readError(const QString& localIdentifier) const;
    void fetch(FetchQuery query, FetchHandler handler);
    void commitEdit(CatalogEdit edit, Completion completion);
    void startNextChange();
    void confirmAndCommit(std::shared_ptr<PendingChange> change);
    void commitPrepared(std::shared_ptr<PendingChange> change);
    void finishChange(const std::shared_ptr<PendingChange>& change, std::optional<PhotoError> error);
    // The content after a change, and the content before it, which goes with it here.
    void publish(std::shared_ptr<const LibraryContent> after, std::shared_ptr<const LibraryContent> before);
    void reloadCatalog();
    void answerAccessRequests(AccessLevel level);
    void readNext(const std::shared_ptr<ReadState>& state);
    void deliverImage(RequestId id, std::variant<QImage, PhotoError> result);

    Options options_;
    std::unique_ptr<Catalog> catalog_;
    // The content as of the last notice delivered here; main thread.
    std::shared_ptr<const LibraryContent> content_;
    std::unique_ptr<LibraryActor> actor_; // catalog worker only
    std::unique_ptr<MediaLoader> loader_; // media worker only
    // What pre-caching is still wanted, read by the media worker before each decode ahead.
    std::shared_ptr<CachingWishes> cachingWishes_;

    std::vector<ChangeObserver*> observers_;
    std::deque<std::shared_ptr<PendingChange>> changes_;
    bool changing_ = false;
    std::map<AccessLevel, std::vector<std::function<void(AuthorizationStatus)>>> accessRequests_;
    RequestId nextRequestId_ = 1;
    RequestTable<ImageRequest> imageRequests_;
    RequestTable<DataRequest> dataRequests_;

    Lifetime lifetime_;
    std::unique_ptr<CatalogWatch> watch_;
    // Last members: destroyed first, their workers finish before the state they use goes.
    SerialExecutor catalogWorker_{"photo-catalog"};
    SerialExecutor mediaWorker_{"photo-media"};
};

} // namespace tavrin::photostore
