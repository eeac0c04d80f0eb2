/*
 * Follows the documents folder and the catalog's folder through one inotify descriptor and calls
 * `changed_` when something relevant happened. The constructor adds the watches, then a socket
 * notifier through which Qt's event loop runs readEvents(). That empties the queue and sums it up
 * in one bool, so a burst of events gives a single call. Setup failures handled here are logged
 * and leave less, or nothing, being followed.
 */
#include "LibraryWatch.h"

#include "files/FileName.h"
#include "files/FileSystem.h"
#include "files/TavrinFileLibraryError.h"
#include "files/FileLibraryLog.h"

#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <cerrno>
#include <cstring>
#include <sys/inotify.h>
#include <unistd.h>

namespace tavrin::files {
namespace {

// Content changes count when the writer closes the file; IN_CREATE or IN_MODIFY would report a copy
// still under way.
constexpr std::uint32_t kDocumentEvents = IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE | IN_ATTRIB;
// The catalog files are replaced by renames; the folder also holds the lock file and others' files.
constexpr std::uint32_t kCatalogEvents = IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE | IN_CLOSE_WRITE;

// Returns a negative number, after logging, when the folder cannot be watched; IN_ONLYDIR makes a
// path that is not a folder fail as well.
int addWatch(int inotify, const QString& folder, std::uint32_t events) {
    const int watch = ::inotify_add_watch(inotify, QFile::encodeName(folder).constData(), events | IN_ONLYDIR);
    if (watch < 0) {
        fileLibraryLog().warning("Not following changes in {}: {}", folder, std::strerror(errno));
    }
    return watch;
}

} // namespace

LibraryWatch::LibraryWatch(const FileLibraryStore::Locations& locations, std::function<void()> changed)
    : inotify_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)), changed_(std::move(changed)) {
    if (!inotify_.valid()) {
        fileLibraryLog().warning("Not following changes of the file library: {}", std::strerror(errno));
        return;
    }
    const QString catalogFolder = QFileInfo(locations.referenceStore).path();
    try {
        // inotify can watch only what exists, so the folder is made first. If that fails, the
        // documents can still be followed.
        makeFolders(catalogFolder, 0700);
    } catch (const FileFailure& failure) {
        fileLibraryLog().warning("Not following changes of the file list: {}", failure.detail());
    }
    const FileCatalogStore store(locations.referenceStore);
    // Asked of the store, so that they match the files it uses; readEvents() ignores other names
    // in that folder.
    catalogNames_ = {lastPathComponent(store.referenceStore()), lastPathComponent(store.orderStore())};
    documentsWatch_ = addWatch(inotify_.get(), locations.documents, kDocumentEvents);
    catalogWatch_ = addWatch(inotify_.get(), catalogFolder, kCatalogEvents);
    // One working watch is enough to go on; without either there is no notifier, and `changed_` is
    // not called.
    if (documentsWatch_ < 0 && catalogWatch_ < 0) {
        return;
    }
    notifier_ = std::make_unique<QSocketNotifier>(inotify_.get(), QSocketNotifier::Read);
    // The notifier is also the connection's context, so the lambda holding `this` goes with it.
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [this] {
        if (readEvents()) {
            changed_();
        }
    });
}

LibraryWatch::~LibraryWatch() = default;

bool LibraryWatch::readEvents() {
    bool concerned = false;
    // Aligned because the events are read in place through a cast pointer.
    alignas(inotify_event) char buffer[16 * 1024];
    for (;;) {
        const ssize_t count = ::read(inotify_.get(), buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        // The descriptor does not block, so an emptied queue ends the loop here with an error from
        // read; what was found so far is returned.
        if (count <= 0) {
            return concerned;
        }
        for (ssize_t offset = 0; offset + ssize_t(sizeof(inotify_event)) <= count;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
            // A record is a header plus `len` bytes of padded name: with a 16-byte header and a
            // `len` of 16, the next one starts 32 bytes on.
            offset += ssize_t(sizeof(inotify_event) + event->len);
            if (offset > count) {
                break;
            }
            // A lost queue may have held anything; a folder that went takes its watch with it.
            if ((event->mask & (IN_Q_OVERFLOW | IN_IGNORED)) != 0 || event->wd == documentsWatch_) {
                concerned = true;
            } else if (event->wd == catalogWatch_ && event->len > 0) {
                // Or-ed in, so that a later event of no interest does not undo an earlier match.
                concerned |= catalogNames_.contains(QFile::decodeName(event->name));
            }
        }
    }
}

} // namespace tavrin::files
