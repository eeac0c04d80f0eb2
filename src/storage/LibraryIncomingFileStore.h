#pragma once

#include "files/TavrinFileLibrary.h"
#include "link/transfer/IncomingFileStore.h"
#include "platform/photostore/PhotoStore.h"
#include "platform/runtime/SerialExecutor.h"

namespace tavrin::storage {

// Stores what the phone role receives in the application's libraries: photos and videos in the photo
// library, everything else in the file library's Documents. Both libraries outlive it and the tasks it
// returns. Main thread only.
class LibraryIncomingFileStore final : public link::IncomingFileStore {
public:
    LibraryIncomingFileStore(photostore::PhotoStore& photos, files::TavrinFileLibrary& files)
        : photos_(photos), files_(files) {}

    // Every refusal of the photo library is a PhotoImportFailure, permissionDenied exactly when adding
    // to Photos is not allowed, so the link can tell the user why.
    Task<std::optional<QString>> importMedia(QString path, QString name, CancellationToken token) override;
    // A failed file-system call of the file library comes as a std::system_error with its errno.
    Task<QString> publishToLibrary(QString path, QString name, CancellationToken token) override;

private:
    photostore::PhotoStore& photos_;
    files::TavrinFileLibrary& files_;
    SerialExecutor prober_{"media-probe"}; // reads received media off the main thread
};

} // namespace tavrin::storage
