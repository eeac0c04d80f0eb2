#include "surface/ui/FilePreviewLease.h"

namespace tavrin::surface {

FilePreviewLease::FilePreviewLease(files::FileAccessPtr access, FilePresenters& presenters)
    : access_(std::move(access)), presenters_(presenters) {
    if (access_->isExternal()) {
        presenters_.add(access_->path());
        presented_ = true;
    }
}

FilePreviewLease::~FilePreviewLease() {
    // The presentation goes before the access, whose end stops the security scope.
    if (presented_) {
        presenters_.remove(access_->path());
    }
    access_.reset();
}

} // namespace tavrin::surface
