/*
 * Turns reception events and link status into one held-or-released flag on the photo library. The
 * library is looked up anew on each call, so a change made while there is none is dropped, not
 * remembered for later.
 */
#include "LibraryUpdateHold.h"

#include "photos/TavrinPhotos.h"

namespace tavrin::gallery {

void LibraryUpdateHold::received(const link::FileReception& reception) {
    using Kind = link::FileReception::Kind;
    switch (reception.kind) {
    case Kind::Started:
        hold(true);
        return;
    case Kind::Saved:
        // A saved item that is not the final one leaves the hold in place.
        if (reception.final) {
            release();
        }
        return;
    case Kind::PhotoSaveFailed:
    case Kind::Interrupted:
        release();
        return;
    }
}

void LibraryUpdateHold::linkStatusChanged(link::Status status) {
    if (status != link::Status::Connected) {
        release();
    }
}

void LibraryUpdateHold::release() {
    hold(false);
}

void LibraryUpdateHold::hold(bool held) {
    // Clearing the hold applies the newest held-back result.
    if (photos::TavrinPhotos* photos = photos_ ? photos_() : nullptr) {
        photos->setDefersLibraryUpdates(held);
    }
}

} // namespace tavrin::gallery
