#pragma once

#include "link/protocol/LinkTypes.h"
#include "link/transfer/FileReception.h"

#include <functional>

namespace tavrin::photos {
class TavrinPhotos;
}

namespace tavrin::gallery {

// While items arrive from the desktop the photo library's changes are held back, so the grid does not
// move under the cards flying into it. The hold starts with a reception and ends with its last saved
// item, a refused photo or an interruption, and also when the link stops being connected or the scene
// goes to the background; the newest held-back result is then applied once. Main thread.
class LibraryUpdateHold {
public:
    // The library the hold applies to; none while it has not opened.
    explicit LibraryUpdateHold(std::function<photos::TavrinPhotos*()> photos) : photos_(std::move(photos)) {}

    void received(const link::FileReception& reception);
    void linkStatusChanged(link::Status status);
    void release();

private:
    void hold(bool held);

    std::function<photos::TavrinPhotos*()> photos_;
};

} // namespace tavrin::gallery
