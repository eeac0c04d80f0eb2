/*
 * Runs the accessor directly on the calling thread with the path unchanged. The cancel flag is
 * read once beforehand, so cancelling later does not interrupt a running accessor.
 */
#include "FileCoordinator.h"

namespace tavrin::files {

std::optional<FileFailure>
LocalFileCoordinator::coordinateReading(const QString& path, ReadingOptions,
                                        const std::function<void(const QString&)>& accessor) {
    if (cancelled_) {
        return FileFailure::coordinationCancelled();
    }
    accessor(path);
    return std::nullopt;
}

} // namespace tavrin::files
