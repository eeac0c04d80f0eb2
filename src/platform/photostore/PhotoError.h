#pragma once

#include <QString>

namespace tavrin::photostore {

// Failures of the photo store, with the platform's error codes so callers can tell them apart as they
// would there (for example 3311 and 3310 for missing access).
enum class PhotoError : int {
    // The catalog or a resource file could not be read or written.
    Storage = -1,
    // Another change held the library for longer than a change waits; trying again may succeed.
    Busy = -2,
    // The user declined (a deletion confirmation), or the request was cancelled.
    UserCancelled = 3072,
    // No asset with the identifier, or not one this client may see.
    IdentifierNotFound = 3201,
    // The change is not allowed for this asset or client (for example deleting a shared item).
    ChangeNotSupported = 3300,
    // The data is not an image or movie the library takes.
    InvalidResource = 3302,
    // The asset has no resource of the kind asked for, or its file is gone.
    MissingResource = 3303,
    // The request does not apply to this kind of asset (image data of a video).
    RequestNotSupportedForAsset = 3306,
    AccessRestricted = 3310,
    AccessUserDenied = 3311,
};

// The user-visible text of the error.
QString description(PhotoError error);

} // namespace tavrin::photostore
