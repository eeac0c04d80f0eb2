#pragma once

#include "CameraDraftDisk.h"
#include "IdentifierBox.h"
#include "platform/photostore/PhotoStore.h"
#include "platform/runtime/Async.h"

#include <QString>
#include <memory>
#include <optional>

namespace tavrin::photos {

// The identifier of a capture's asset, shared with the placeholder tile: written as soon as the library
// names the asset, so the grid can match it before the save returns.
using CaptureSlot = IdentifierBox;

// Saves a camera capture into the photo library exactly once, across restarts (the draft's marker)
// and while another save of it runs (the draft store's claim).
class CaptureSaver {
public:
    // Claims the capture, stores its draft (unless stored already), then saves it; the asset's local
    // identifier. The capture stays claimed until the draft is discarded. A drafts folder that cannot
    // be written holds neither claim nor draft: the photo is saved from memory all the same. Throws
    // ImportFailure (PendingConfirmation when an earlier attempt cannot be confirmed or the capture is
    // being saved already; PermissionDenied; UnsupportedFormat), PhotoStoreFailure and CancellationError.
    static Task<QString> saveCapture(photostore::PhotoStore& store, CameraDraftDisk& drafts,
                                     TavrinCapture capture, std::shared_ptr<CaptureSlot> slot,
                                     CancellationToken token = {});
};

} // namespace tavrin::photos
