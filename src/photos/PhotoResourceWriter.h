#pragma once

#include "ResourceReader.h"
#include "platform/runtime/Async.h"
#include "platform/runtime/SerialExecutor.h"

#include <QString>

namespace tavrin::photos {

// Copies one resource of the photo library into a new file as the library delivers it, piece by piece,
// so an original is never held in memory whole. The pieces are written on a disk executor, never on
// the main thread.
class PhotoResourceWriter {
public:
    // Pieces read from the library and not yet written: a slow disk holds up the reading instead of
    // queueing the whole original in memory.
    static constexpr int piecesInFlight = 4;

    // Returns once the whole resource is in a new file at `path`. Throws
    // FileTransferFailure(ReadFailed) when the file cannot be made or written or the library cannot
    // deliver the data, and CancellationError when `token` is cancelled first (the library's request is
    // cancelled too). Either way nothing writes to the file any more once it returns.
    static Task<> write(ResourceReader& library, SerialExecutor& disk, photostore::AssetResource resource,
                        QString path, CancellationToken token);
};

} // namespace tavrin::photos
