#pragma once

#include "files/FileLibraryStore.h"
#include "platform/runtime/Descriptors.h"

#include <QStringList>
#include <functional>
#include <memory>

class QSocketNotifier;

namespace tavrin::files {

// Tells when the library may have changed under the application: a file written, moved in or out,
// removed or touched directly in Documents, or a catalog file replaced, by another program (tavrin-files,
// a file manager, a copy in a shell) or by this one. Files being written count once they are closed, so
// a copy in progress is not listed half made. `changed` runs on the main thread, once per burst of
// changes read together. Without inotify nothing is watched and `watching()` is false. Main thread.
class LibraryWatch {
public:
    LibraryWatch(const FileLibraryStore::Locations& locations, std::function<void()> changed);
    LibraryWatch(const LibraryWatch&) = delete;
    LibraryWatch& operator=(const LibraryWatch&) = delete;
    ~LibraryWatch();

    bool watching() const { return notifier_ != nullptr; }

private:
    // Reads what the kernel queued; true when any of it concerns the library.
    bool readEvents();

    FileDescriptor inotify_;
    int documentsWatch_ = -1;
    int catalogWatch_ = -1;
    QStringList catalogNames_;
    std::function<void()> changed_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

} // namespace tavrin::files
