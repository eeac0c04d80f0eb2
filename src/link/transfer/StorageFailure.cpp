/*
 * Maps errno values to a storage cause, and a cause to a lower-case clause without a full stop,
 * which fits inside a longer sentence. No errno gives LibraryInUse, so whoever finds the list
 * taken has to choose it directly.
 */
#include "link/transfer/StorageFailure.h"

#include <cerrno>

namespace tavrin::link {

StorageFailure storageFailureFrom(int errorNumber) {
    switch (errorNumber) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG: // beyond the largest file this device allows
        return StorageFailure::NoSpace;
    case EACCES:
    case EPERM:
    case EROFS:
        return StorageFailure::NoPermission;
    // EIO lands here, but so does 0: call this only after a failure.
    default:
        return StorageFailure::InputOutput;
    }
}

QString description(StorageFailure failure) {
    switch (failure) {
    case StorageFailure::NoSpace:
        return QStringLiteral("there is no space left on this device");
    case StorageFailure::NoPermission:
        return QStringLiteral("this device may not write where the file goes");
    case StorageFailure::LibraryInUse:
        return QStringLiteral("another program is using the file list of this data folder");
    // Shares the return below, which also covers a value outside the enum.
    case StorageFailure::InputOutput:
        break;
    }
    return QStringLiteral("this device's disk reported an error");
}

} // namespace tavrin::link
