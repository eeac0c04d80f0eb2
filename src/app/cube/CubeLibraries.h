#pragma once

#include "platform/photostore/PhotoTypes.h"
#include "platform/runtime/Async.h"

#include <QString>

namespace tavrin::app {

// The photo library as the cube save sees it. Main thread only.
class CubePhotoLibrary {
public:
    virtual ~CubePhotoLibrary() = default;
    // The read-write authorization as it is now.
    virtual photostore::AuthorizationStatus authorization() const = 0;
    // Whether a fetch of this one identifier finds the asset (an asset outside a limited selection is
    // not found).
    virtual Task<bool> shows(QString assetID) = 0;
    // Saves the cube artwork as a new picture and gives its identifier; throws when it cannot.
    virtual Task<QString> importCube(QString artworkPath, CancellationToken token) = 0;
};

// The application's file library as the cube save sees it. Main thread only.
class CubeFileLibrary {
public:
    virtual ~CubeFileLibrary() = default;
    // Where the library keeps its documents.
    virtual QString documentsFolder() const = 0;
    // A folder on the same file system for copies on their way in.
    virtual QString temporaryFolder() const = 0;
    // Moves the file at `path` into the documents under `name` (or a unique variant of it), records it
    // in the library's order and gives the new path; throws when it cannot.
    virtual Task<QString> publish(QString path, QString name, CancellationToken token) = 0;
};

} // namespace tavrin::app
