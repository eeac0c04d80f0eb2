#include "TavrinFileAccess.h"

namespace tavrin::files {

TavrinFileAccess::TavrinFileAccess(QString path, bool isExternal, bool hasScope,
                                   std::shared_ptr<SecurityScope> scope, FileCoordinatorFactory coordinators)
    : path_(std::move(path)), isExternal_(isExternal), hasScope_(hasScope), scope_(std::move(scope)),
      coordinators_(std::move(coordinators)) {}

std::shared_ptr<TavrinFileAccess> TavrinFileAccess::document(QString path,
                                                             FileCoordinatorFactory coordinators) {
    return std::shared_ptr<TavrinFileAccess>(
        new TavrinFileAccess(std::move(path), false, false, nullptr, std::move(coordinators)));
}

std::shared_ptr<TavrinFileAccess> TavrinFileAccess::external(QString path,
                                                             std::shared_ptr<SecurityScope> scope,
                                                             FileCoordinatorFactory coordinators) {
    const bool started = scope->start(path);
    return std::shared_ptr<TavrinFileAccess>(
        new TavrinFileAccess(std::move(path), true, started, std::move(scope), std::move(coordinators)));
}

TavrinFileAccess::~TavrinFileAccess() {
    if (hasScope_) {
        scope_->stop(path_);
    }
}

TavrinFileEntry::Metadata TavrinFileAccess::metadata(const OperationCancellation& cancellation) const {
    if (!isExternal_) {
        return TavrinFileEntry::Metadata::read(path_);
    }
    return coordinatedRead().read(
        path_, ReadingOptions::ImmediatelyAvailableMetadataOnly, cancellation,
        [](const QString& handed) { return TavrinFileEntry::Metadata::read(handed); });
}

} // namespace tavrin::files
