#pragma once

#include "CubeLibraries.h"
#include "files/FileLibraryStore.h"
#include "platform/runtime/SerialExecutor.h"

#include <functional>

namespace tavrin::files {
class TavrinFileLibrary;
}
namespace tavrin::photostore {
class PhotoStore;
}

namespace tavrin::app {

// The device photo library as the cube save uses it. The library opens after the application starts:
// until `store` gives it, Photos access reads as not determined, so nothing is saved. The store outlives it.
class StoreCubePhotos final : public CubePhotoLibrary {
public:
    // Copies on their way into the library are made below `temporaryFolder`.
    StoreCubePhotos(std::function<photostore::PhotoStore*()> store, QString temporaryFolder)
        : store_(std::move(store)), temporaryFolder_(std::move(temporaryFolder)) {}

    photostore::AuthorizationStatus authorization() const override;
    Task<bool> shows(QString assetID) override;
    Task<QString> importCube(QString artworkPath, CancellationToken token) override;

private:
    std::function<photostore::PhotoStore*()> store_;
    QString temporaryFolder_;
    // Reads the artwork off the main thread.
    SerialExecutor prober_{"cube-import"};
};

// The application's file library as the cube save uses it. The library outlives it.
class LibraryCubeFiles final : public CubeFileLibrary {
public:
    LibraryCubeFiles(files::TavrinFileLibrary& library, files::FileLibraryStore::Locations locations,
                     QString temporaryFolder)
        : library_(library), locations_(std::move(locations)), temporaryFolder_(std::move(temporaryFolder)) {}

    QString documentsFolder() const override { return locations_.documents; }
    QString temporaryFolder() const override { return temporaryFolder_; }
    Task<QString> publish(QString path, QString name, CancellationToken token) override;

private:
    files::TavrinFileLibrary& library_;
    files::FileLibraryStore::Locations locations_;
    QString temporaryFolder_;
};

} // namespace tavrin::app
