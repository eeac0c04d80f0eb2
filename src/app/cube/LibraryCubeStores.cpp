/*
 * Adapts the photo store and the file library to the interfaces the cube save works with. The
 * photo side asks store_ for the store on each call, so it starts working once the store is
 * available, and each method has its own answer for a null store.
 */
#include "LibraryCubeStores.h"

#include "files/TavrinFileLibrary.h"
#include "photos/StoreAwaiters.h"
#include "photos/TavrinPhotos.h"
#include "platform/photostore/FetchResult.h"
#include "platform/photostore/PhotoStore.h"

#include <stdexcept>

namespace tavrin::app {

photostore::AuthorizationStatus StoreCubePhotos::authorization() const {
    auto* store = store_();
    return store ? store->authorizationStatus(photostore::AccessLevel::ReadWrite)
                 : photostore::AuthorizationStatus::NotDetermined;
}

Task<bool> StoreCubePhotos::shows(QString assetID) {
    auto* store = store_();
    if (!store) {
        co_return false;
    }
    auto fetched = photos::StoreAnswer<photostore::FetchResultRef>(
        [store, assetID](auto answer) { store->fetchAssets(QStringList{assetID}, std::move(answer)); });
    const photostore::FetchResultRef result = co_await fetched;
    // A null result counts as not found, the same as an empty one.
    co_return result && !result->isEmpty();
}

Task<QString> StoreCubePhotos::importCube(QString artworkPath, CancellationToken token) {
    auto* store = store_();
    if (!store) {
        // Unlike the two queries above, an import has no neutral answer, so a missing store
        // becomes an exception for the awaiting caller.
        throw std::runtime_error("the photo library is not open yet");
    }
    auto importing = photos::TavrinPhotos::importTrialCube(*store, prober_, std::move(artworkPath), temporaryFolder_,
                                                           std::move(token));
    co_return co_await std::move(importing);
}

Task<QString> LibraryCubeFiles::publish(QString path, QString name, CancellationToken token) {
    auto publishing = library_.publishIncoming(std::move(path), std::move(name), std::move(token));
    co_return co_await std::move(publishing);
}

} // namespace tavrin::app
