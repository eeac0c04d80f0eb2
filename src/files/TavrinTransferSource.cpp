/*
 * Deletes the staging folder, if any, before its claim goes.
 */
#include "TavrinTransferSource.h"

#include "files/FileSystem.h"

namespace tavrin::files {

TavrinTransferSource::~TavrinTransferSource() {
    if (cleanup_) {
        removeTree(*cleanup_);
    }
}

} // namespace tavrin::files
