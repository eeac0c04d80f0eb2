#include "LibraryCubeStores.h"

#include "files/TavrinFileLibrary.h"
#include "photos/StoreAwaiters.h"
#include "photos/TavrinPhotos.h"
#include "platform/photostore/FetchResult.h"
#include "platform/photostore/PhotoStore.h"

namespace tavrin::app {

photostore::AuthorizationStatus StoreCubePhotos::authorization() const {
    return store_.authorizationStatus(photostore::AccessLevel::ReadWrite);
}

Task<bool> StoreCubePhotos::shows(QString assetID) {
    auto fetched = photos::StoreAnswer<photostore::FetchResultRef>(
        [this, assetID](auto answer) { store_.fetchAssets(QStringList{assetID}, std::move(answer)); });
    const photostore::FetchResultRef result = co_await fetched;
    co_return result && !result->isEmpty();
}

Task<QString> StoreCubePhotos::importCube(QString artworkPath, CancellationToken token) {
    auto importing = photos::TavrinPhotos::importTrialCube(store_, prober_, std::move(artworkPath), temporaryFolder_,
                                                           std::move(token));
    co_return co_await std::move(importing);
}

Task<QString> LibraryCubeFiles::publish(QString path, QString name, CancellationToken token) {
    auto publishing = library_.publishIncoming(std::move(path), std::move(name), std::move(token));
    co_return co_await std::move(publishing);
}

} // namespace tavrin::app
