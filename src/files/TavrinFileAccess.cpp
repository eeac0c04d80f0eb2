/*
 * Holds what reading one file needs: its scope, if one started, and a descriptor for a name that
 * Qt cannot express. The two factories decide whether a scope is tried, and the destructor
 * releases whatever was acquired. Metadata of a document is read directly, that of an external
 * file through a coordinated read.
 */
#include "TavrinFileAccess.h"

#include "files/FileSystem.h"

#include <QFile>
#include <fcntl.h>
#include <unistd.h>

namespace tavrin::files {

TavrinFileAccess::TavrinFileAccess(QString path, bool isExternal, bool hasScope,
                                   std::shared_ptr<SecurityScope> scope, FileCoordinatorFactory coordinators)
    : path_(std::move(path)), readPath_(path_), isExternal_(isExternal), hasScope_(hasScope),
      scope_(std::move(scope)), coordinators_(std::move(coordinators)) {
    const QByteArray native = nativeFileName(path_);
    // The two encodings differ when the name has bytes that Qt's own encoding would not give back.
    if (native != QFile::encodeName(path_)) {
        // O_NONBLOCK keeps the open from hanging on a FIFO without a writer. If the open fails,
        // readPath_ stays equal to path_.
        descriptor_ = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (descriptor_ >= 0) {
            readPath_ = QStringLiteral("/proc/self/fd/%1").arg(descriptor_);
        }
    }
}

std::shared_ptr<TavrinFileAccess> TavrinFileAccess::document(QString path,
                                                             FileCoordinatorFactory coordinators) {
    return std::shared_ptr<TavrinFileAccess>(
        new TavrinFileAccess(std::move(path), false, false, nullptr, std::move(coordinators)));
}

std::shared_ptr<TavrinFileAccess> TavrinFileAccess::external(QString path,
                                                             std::shared_ptr<SecurityScope> scope,
                                                             FileCoordinatorFactory coordinators) {
    // Started before the constructor runs, since that may already open the file, and before `path`
    // and `scope` are moved from. `scope` must not be null.
    const bool started = scope->start(path);
    return std::shared_ptr<TavrinFileAccess>(
        new TavrinFileAccess(std::move(path), true, started, std::move(scope), std::move(coordinators)));
}

TavrinFileAccess::~TavrinFileAccess() {
    // Released in reverse order: the descriptor was opened after the scope started.
    if (descriptor_ >= 0) {
        ::close(descriptor_);
    }
    if (hasScope_) {
        scope_->stop(path_);
    }
}

TavrinFileEntry::Metadata TavrinFileAccess::metadata(const OperationCancellation& cancellation) const {
    if (!isExternal_) {
        // Uses path_ rather than readPath_, because the name comes from the last component:
        // "/proc/self/fd/7" would be named "7".
        return TavrinFileEntry::Metadata::read(path_);
    }
    return coordinatedRead().read(
        path_, ReadingOptions::ImmediatelyAvailableMetadataOnly, cancellation,
        [](const QString& handed) { return TavrinFileEntry::Metadata::read(handed); });
}

} // namespace tavrin::files
