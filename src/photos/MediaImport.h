#pragma once

#include "platform/photostore/PhotoStore.h"
#include "platform/runtime/Async.h"
#include "platform/runtime/SerialExecutor.h"

#include <QString>
#include <optional>

namespace tavrin::photos {

// Puts a received file into the photo library without moving it: the library takes a hard link made in
// a scratch folder beside the file, so the file's owner still disposes of it. A process that dies
// mid-import leaves that folder to ScratchFolder::removeAbandoned().
class MediaImport {
public:
    // The new asset's identifier, or none when the file is not a photo or video the library takes
    // (nothing is created then). Throws ImportFailure (PermissionDenied when adding is not allowed;
    // the add-only prompt is shown while undetermined), PhotoStoreFailure for other refusals of the
    // store, std::system_error when the link cannot be made, and CancellationError. The file is read
    // (its type and, for a video, whether it plays) on `prober`, never on the calling thread.
    static Task<std::optional<QString>> importMediaIfNeeded(photostore::PhotoStore& store,
                                                            SerialExecutor& prober, QString path,
                                                            QString name, CancellationToken token = {});

    // Saves the pairing-cube artwork from a copy in a fresh folder under `temporaryFolder`, removed
    // afterwards. Asks for read-write access while it is undetermined. Throws as the import does, and
    // ImportFailure(UnsupportedFormat) when the artwork is not media the library takes.
    static Task<QString> importTrialCube(photostore::PhotoStore& store, SerialExecutor& prober,
                                         QString artworkPath, QString temporaryFolder,
                                         CancellationToken token = {});
};

} // namespace tavrin::photos
