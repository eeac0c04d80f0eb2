/*
 * Wires the library to its Linux services, in the order of the struct's fields; coordinators is a
 * factory, so each call makes a new one.
 */
#include "FileServices.h"

namespace tavrin::files {

FileServices FileServices::standard(const QString& containerRoot) {
    return FileServices{
        std::make_shared<InodeBookmarkService>(),
        std::make_shared<PermissionSecurityScope>(containerRoot),
        [] { return std::make_unique<LocalFileCoordinator>(); },
        std::make_shared<FreedesktopTrash>(),
        std::make_shared<SystemClock>(),
    };
}

} // namespace tavrin::files
