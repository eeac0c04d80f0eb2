/*
 * Keeps the selected tab and carries arrivals from receipt to landing. A batch joins the queue,
 * presentQueuedArrivals hands the leading run for one destination to that tab's list and selects
 * the tab, and photosLanded or filesLanded shortens the list and calls up the next run. Waiting or
 * landing arrivals lock the tabs against selectTab, while selectIncomingTab and setSelection pass
 * the lock. The photo and file lists are not filled at the same time. Changes are reported through
 * onChanged.
 */
#include "Tabs.h"

#include "WorkspaceLayout.h"

#include <algorithm>

namespace tavrin::app {

QString sectionTitle(Section section) {
    switch (section) {
    case Section::Files:
        return QStringLiteral("Files");
    case Section::Clipboard:
        return QStringLiteral("Clipboard");
    case Section::Photos:
        break;
    }
    return QStringLiteral("Photos");
}

QString sectionSymbol(Section section) {
    switch (section) {
    case Section::Files:
        return QStringLiteral("folder");
    case Section::Clipboard:
        return QStringLiteral("clipboard");
    case Section::Photos:
        break;
    }
    return QStringLiteral("photo.on.rectangle");
}

Section sectionFor(link::Destination destination) {
    // Every destination other than Files lands in Photos, so an arrival never selects Clipboard.
    return destination == link::Destination::Files ? Section::Files : Section::Photos;
}

bool TabLockConditions::anyHolds() const {
    return incomingPairingCube || incomingTavrinVisible || incomingPhoneTavrinVisible || macRemotePull ||
           phoneRemotePull || macTransferNotQueued || phoneTransferNotQueued;
}

EdgeInsets tabContentInsets(const EdgeInsets& safeArea, double headerHeight, bool viewerOpen, int systemVersion) {
    // With a top safe area of 50 and a header of 44, content starts at 94, or at 50 while the
    // viewer is open. The bottom inset comes from the workspace metrics, not straight from the
    // safe area.
    return {safeArea.top + (viewerOpen ? 0.0 : headerHeight), safeArea.leading,
            workspaceMetrics(safeArea.bottom, systemVersion).contentBottomInset, safeArea.trailing};
}

bool Tabs::tabSelectionLocked() const {
    // The conditions are asked for anew on each call, so the lock can change without a notice from
    // here. With no provider set, only arrivals lock.
    if (lockConditions_ && lockConditions_().anyHolds()) {
        return true;
    }
    return !fileArrivals_.empty() || !photoArrivals_.empty() || !queuedArrivals_.empty();
}

void Tabs::selectTab(Section section) {
    if (tabSelectionLocked()) {
        return;
    }
    if (section != selection_) {
        fileDropReady_ = false;
        phoneDropReady_ = false;
        selection_ = section;
    } else if (section == Section::Files) {
        // A fresh id makes each repeated choice of the same tab a distinct value for whoever
        // watches it.
        filesReselected_ = QUuid::createUuid();
    } else if (section == Section::Photos && !viewingPhoto_) {
        photosReselected_ = QUuid::createUuid();
    } else {
        return;
    }
    changed();
}

void Tabs::selectIncomingTab(link::Destination destination) {
    // Skips the lock on purpose of order: presentQueuedArrivals has already filled a list by now,
    // so selectTab would refuse.
    incomingSection_ = sectionFor(destination);
    selection_ = *incomingSection_;
    changed();
}

void Tabs::setSelection(Section section) {
    if (selection_ == section) {
        return;
    }
    selection_ = section;
    // A tab no longer shown cannot land what it was handed, and nothing would bring it back while its
    // arrivals lock the tabs: they are given up (their items are saved already) and what waits behind
    // them comes forward.
    Arrivals& held = fileArrivals_.empty() ? photoArrivals_ : fileArrivals_;
    const Section holder = &held == &fileArrivals_ ? Section::Files : Section::Photos;
    if (!held.empty() && holder != section) {
        // The next run may select its own tab, so the selection need not end at the requested one.
        // With photos landing and a file queued, choosing Clipboard drops the photos and ends on
        // Files.
        held.clear();
        presentQueuedArrivals();
    }
    changed();
}

void Tabs::receiveArrivals(const Arrivals& batch, bool photosUsable) {
    if (!photosUsable || batch.empty()) {
        return;
    }
    Arrivals ordered = batch;
    // Groups each batch into at most two runs and keeps the order within each: photo A, file B,
    // photo C becomes B, A, C. Batches queued earlier are not reordered.
    std::stable_partition(ordered.begin(), ordered.end(), [](const link::PreviewArrival& arrival) {
        return arrival.destination == link::Destination::Files;
    });
    queuedArrivals_.insert(queuedArrivals_.end(), ordered.begin(), ordered.end());
    presentQueuedArrivals();
    changed();
}

void Tabs::presentQueuedArrivals() {
    if (queuedArrivals_.empty()) {
        return;
    }
    const link::Destination destination = queuedArrivals_.front().destination;
    const bool toFiles = destination == link::Destination::Files;
    // One tab lands at a time: the other waits until its list is empty.
    if (!(toFiles ? photoArrivals_ : fileArrivals_).empty()) {
        return;
    }
    // Only the leading run moves. From file, file, photo, file, the first two go and the last file
    // waits behind the photo.
    const auto runEnd = std::find_if(queuedArrivals_.begin(), queuedArrivals_.end(),
                                     [destination](const link::PreviewArrival& arrival) {
                                         return arrival.destination != destination;
                                     });
    Arrivals& target = toFiles ? fileArrivals_ : photoArrivals_;
    // Copied before the erase, which would invalidate runEnd and the elements it bounds.
    target.insert(target.end(), queuedArrivals_.begin(), runEnd);
    queuedArrivals_.erase(queuedArrivals_.begin(), runEnd);
    selectIncomingTab(destination);
}

void Tabs::photosLanded(std::size_t count) {
    // Photos land from the front of the list. The minimum keeps a count beyond its size within
    // bounds: 5 landed of 3 held empties it.
    photoArrivals_.erase(photoArrivals_.begin(),
                         photoArrivals_.begin() + static_cast<std::ptrdiff_t>(std::min(count, photoArrivals_.size())));
    if (photoArrivals_.empty()) {
        presentQueuedArrivals();
    }
    changed();
}

void Tabs::filesLanded(const std::vector<QUuid>& ids) {
    std::erase_if(fileArrivals_, [&ids](const link::PreviewArrival& arrival) {
        return std::find(ids.begin(), ids.end(), arrival.preview.id) != ids.end();
    });
    // Needs no check for an empty list: while files remain, queued photos are held back inside the
    // call.
    presentQueuedArrivals();
    changed();
}

void Tabs::clearArrivals() {
    // Also lifts the arrivals' part of the lock; the selected tab stays as it is.
    incomingSection_.reset();
    photoArrivals_.clear();
    fileArrivals_.clear();
    queuedArrivals_.clear();
    changed();
}

bool Tabs::showTransferSource(Section section, bool screenCovered) {
    if (screenCovered || (selection_ == Section::Photos && viewingPhoto_)) {
        return false;
    }
    if (section != selection_) {
        // Checked here because selectTab refuses silently, and true would then be returned for a
        // tab that is not shown. A section already selected succeeds even while locked.
        if (tabSelectionLocked()) {
            return false;
        }
        selectTab(section);
    }
    return true;
}

bool Tabs::updatePhotoChrome(double opacity, double duration, bool reduceMotion) {
    // A new duration with the same opacity is ignored.
    if (opacity == photoChromeOpacity_) {
        return false;
    }
    photoChromeOpacity_ = opacity;
    // Reduced motion only shortens a fade: 0.3 becomes 0.16, 0.1 stays, and zero or less passes
    // unchanged.
    photoChromeFadeDuration_ = duration > 0 && reduceMotion ? std::min(duration, 0.16) : duration;
    changed();
    return true;
}

void Tabs::setViewingPhoto(bool viewing) {
    if (viewingPhoto_ != viewing) {
        viewingPhoto_ = viewing;
        changed();
    }
}

void Tabs::setDropReady(bool mac, bool phone) {
    fileDropReady_ = mac;
    phoneDropReady_ = phone;
    changed();
}

void Tabs::setVisibleSection(std::optional<Section> section) {
    if (visibleSection_ != section) {
        visibleSection_ = section;
        changed();
    }
}

void Tabs::resetForPhotosWithdrawn() {
    // Written directly, since selectTab would refuse while arrivals lock the tabs. The single
    // notice follows once all fields are reset.
    selection_ = Section::Photos;
    viewingPhoto_ = false;
    photoChromeOpacity_ = 1.0;
    fileDropReady_ = false;
    phoneDropReady_ = false;
    visibleSection_.reset();
    changed();
}

void Tabs::changed() {
    // One operation may notify more than once: receiveArrivals does so after selectIncomingTab
    // already has.
    if (onChanged) {
        onChanged();
    }
}

} // namespace tavrin::app
