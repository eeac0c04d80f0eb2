/*
 * Starts a scope only for a readable file whose resolved path lies outside the container.
 */
#include "SecurityScope.h"

#include "files/FileSystem.h"

#include <unistd.h>

namespace tavrin::files {

// The trailing slash keeps a sibling such as /data/app2 from matching the container /data/app.
PermissionSecurityScope::PermissionSecurityScope(QString containerRoot)
    : containerPrefix_(resolvedPath(containerRoot) + u'/') {}

bool PermissionSecurityScope::start(const QString& path) {
    if (resolvedPath(path).startsWith(containerPrefix_)) {
        return false;
    }
    return ::access(nativeFileName(path).constData(), R_OK) == 0;
}

} // namespace tavrin::files
