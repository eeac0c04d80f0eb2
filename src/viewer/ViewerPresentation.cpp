/*
 * Holds the state of the open viewer from its zoom out of the grid, through dragging, selecting
 * and video, to its closing. The visible result is computed on demand from four animated values,
 * two for the drag offset and two for the backdrop, together with the opening_, rounding_ and
 * dismissing_ flags. Changes go through publish(), which wakes the frame ticks and notifies
 * listeners. Closing first tries to hand the photo to the lift controller for a flight to its tile
 * and otherwise flings it away and calls clear(). Delayed callbacks compare the viewer's id, so
 * those of an earlier viewer do nothing.
 */
#include "ViewerPresentation.h"

#include "ZoomCanvas.h"

#include <algorithm>

namespace tavrin::viewer {

using animation::Animation;
using gestures::GestureState;

namespace {
// The opening zoom of a still photo, of a video.
constexpr double kPhotoOpening = 0.21;
constexpr double kVideoOpening = 0.36;
constexpr double kFling = 0.2;
constexpr int kThumbnailSide = 360;

bool isStill(const photostore::AssetRef& asset) { return asset && asset->mediaType == photostore::MediaType::Image; }
// Compares identifiers, not pointers. A null asset equals nothing, not even another null.
bool same(const photostore::AssetRef& a, const photostore::AssetRef& b) {
    return a && b && a->localIdentifier == b->localIdentifier;
}
} // namespace

// The lift's changes are forwarded as this object's own, because canSelect(), showsChrome() and
// selectionNumber() read the lift's state.
ViewerPresentation::ViewerPresentation(Environment environment, QObject* parent)
    : QObject(parent), env_(std::move(environment)), offsetX_(env_.scheduler), offsetY_(env_.scheduler),
      backdrop_(env_.scheduler), cover_(env_.scheduler, 1), frameTicks_(env_.frames.subscribe(0, [this](double time) { return frame(time); })) {
    env_.lift.setViewer(this);
    connect(&env_.lift, &lift::LiftController::changed, this, &ViewerPresentation::changed);
}

ViewerPresentation::~ViewerPresentation() { env_.lift.setViewer(nullptr); }

// The ticks are woken on every change, since any of the animated values may just have been
// started; frame() reports false once all four are at rest.
void ViewerPresentation::publish() {
    frameTicks_.wake();
    Q_EMIT changed();
    Q_EMIT frameChanged();
}

bool ViewerPresentation::frame(double time) {
    Q_EMIT frameChanged();
    return offsetX_.isAnimating(time) || offsetY_.isAnimating(time) || backdrop_.isAnimating(time) ||
           cover_.isAnimating(time);
}

QSizeF ViewerPresentation::offset() const {
    const double time = now();
    return {offsetX_.value(time), offsetY_.value(time)};
}

// The completion is attached to the vertical value alone, so that one move does not hand it over
// twice.
void ViewerPresentation::setOffset(const QSizeF& offset, const std::optional<Animation>& animation,
                                   std::function<void()> completion) {
    offsetX_.set(offset.width(), animation);
    offsetY_.set(offset.height(), animation, std::move(completion));
    publish();
}

// With a picture, a source rectangle and full motion the viewer zooms open, and the backdrop waits
// at 0 for the start callback. Otherwise opening stays null and the viewer is shown at once with a
// full backdrop. A null asset leaves everything as it was.
void ViewerPresentation::openViewer(photos::PhotoAssets assets, std::size_t index, photostore::AssetRef asset,
                                    QImage image, QRectF source) {
    if (!asset) {
        return;
    }
    if (env_.freezeGrid) {
        env_.freezeGrid();
    }
    const QUuid id = QUuid::createUuid();
    const double duration = isStill(asset) ? kPhotoOpening : kVideoOpening;
    // Scales the chrome's fade with the zoom: 0.36 for a video, 0.21 for a still photo, and about
    // 0.093 for a still photo with reduced motion.
    const double chromeDuration = (reduceMotion() ? 0.16 : 0.36) * duration / kVideoOpening;
    std::shared_ptr<ViewerOpening> opening;
    if (!image.isNull() && !reduceMotion() && !source.isEmpty()) {
        opening = std::make_shared<ViewerOpening>();
        opening->source = source;
        opening->image = image;
        opening->duration = duration;
        opening->start = [this, id, duration, chromeDuration] {
            if (viewer_ && viewer_->id == id) {
                setChrome(0, chromeDuration);
                backdrop_.set(1, Animation::easeInOut(duration));
                publish();
            }
        };
        // Until this runs opening_ stays true, which blocks selecting and keeps the viewer's
        // chrome hidden.
        opening->finish = [this, id] {
            if (viewer_ && viewer_->id == id) {
                opening_ = false;
                publish();
            }
        };
    }
    env_.lift.setSelectedPhotos({});
    backdrop_.set(opening ? 0 : 1, std::nullopt);
    cover_.set(1, std::nullopt);
    offsetX_.set(0, std::nullopt);
    offsetY_.set(0, std::nullopt);
    // A fling of the previous viewer may still be waiting to close it.
    flingEnd_.cancel();
    rounding_ = dismissing_ = reachedSelectionLimit_ = false;
    opening_ = opening != nullptr;
    // The asset is copied here and moved on the next line, so the order matters; opening_ is
    // likewise taken before opening is moved.
    displayed_ = asset;
    viewer_ = Viewer{id, std::move(assets), index, std::move(asset), std::move(image), std::move(opening)};
    if (!opening_) {
        setChrome(0, chromeDuration);
    }
    publish();
}

// A divisor for closing durations: a still photo's 0.26 fade becomes about 0.217, while a video or
// an unknown photo keeps 0.26.
double ViewerPresentation::closingSpeed() const {
    const auto& photo = displayed_ ? displayed_ : (viewer_ ? viewer_->asset : displayed_);
    return isStill(photo) ? 1.2 : 1.0;
}

ViewerMotion ViewerPresentation::motion(const QRectF& rect, double cornerRadius) const {
    return viewerMotion(offset(), rect.height(), cornerRadius, rounding_, reduceMotion());
}

void ViewerPresentation::setChrome(double opacity, double duration) {
    if (env_.chrome) {
        env_.chrome(opacity, duration);
    }
}

// Samples are ignored while a lift exists, while the viewer is closing and while a capture is
// being saved. A drag moves the photo without animation and sets the chrome's opacity from the
// downward travel.
void ViewerPresentation::handleDismiss(const touches::PhotoGestureEvent& event, const QRectF& rect,
                                       double cornerRadius) {
    if (!viewer_ || env_.lift.lift() || dismissing_ || (env_.savingCapture && env_.savingCapture())) {
        return;
    }
    const QSizeF translation(event.translation.x(), event.translation.y());
    switch (event.state) {
    case GestureState::Began:
    case GestureState::Changed:
        rounding_ = true;
        setOffset(translation, std::nullopt);
        setChrome(chromeOpacityForPull(translation.height()), 0);
        return;
    case GestureState::Ended:
        if (dismissRelease(translation, event.velocity) == DismissRelease::Close) {
            // The final offset is stored before closing, because flyHome() takes the starting pose
            // from it and fling() its direction.
            setOffset(translation, std::nullopt);
            dismissViewer(rect, cornerRadius, event.velocity);
        } else {
            snapBack();
        }
        return;
    case GestureState::Cancelled:
    case GestureState::Failed:
        snapBack();
        return;
    case GestureState::Possible:
        return;
    }
}

void ViewerPresentation::snapBack() {
    rounding_ = false;
    setOffset(QSizeF(0, 0), Animation::spring(reduceMotion() ? 0.22 : 0.33, 0.84));
    setChrome(0, 0.24);
}

// Says nothing about whether a viewer is open; togglePhoto() checks that itself.
bool ViewerPresentation::canSelect() const { return !env_.lift.lift() && !opening_ && !dismissing_; }

bool ViewerPresentation::hidesPhotos() const {
    const auto& lift = env_.lift.lift();
    return lift && !lift->landed;
}

// During a close the cover is already at 0 or fading to it, so only the flag is recorded and the
// fade is left alone.
void ViewerPresentation::setGridRevealed(bool revealed) {
    if (revealed == gridRevealed_) {
        return;
    }
    gridRevealed_ = revealed;
    if (!dismissing_) {
        cover_.set(revealed ? 0 : 1, Animation::easeInOut(0.18));
    }
    publish();
}

// Acts only on the photo displayed and only when it rests at exactly zero offset, so a tap during
// the snap back is ignored. The selection is edited as a copy and handed back to the lift at the
// end.
void ViewerPresentation::togglePhoto(const photostore::AssetRef& asset) {
    if (!viewer_ || !same(asset, displayed_) || env_.lift.lift() || !offset().isNull() || opening_ || dismissing_) {
        return;
    }
    auto selected = env_.lift.state().selectedPhotos;
    const auto found = std::find_if(selected.begin(), selected.end(), [&asset](const lift::SelectedPhoto& photo) {
        return same(photo.asset, asset);
    });
    // Looked up before the limit is tested, so a full selection can still be reduced; only adding
    // raises the limit notice.
    if (found != selected.end()) {
        selected.erase(found);
    } else if (selected.size() >= kSelectionLimit) {
        reachedSelectionLimit_ = true;
        publish();
        return;
    } else {
        selected.push_back({QUuid::createUuid(), asset, thumbnailOf(asset)});
    }
    env_.lift.setSelectedPhotos(std::move(selected));
}

// Takes the first picture available: the grid's tile, the library's cached thumbnail, then the
// viewer's own image scaled down, for example from 4000 by 3000 to 360 by 270. The result is a
// null image when none exists. A viewer must be open, since its page table is read.
QImage ViewerPresentation::thumbnailOf(const photostore::AssetRef& asset) const {
    QImage tile = env_.tiles.image(asset->localIdentifier);
    if (!tile.isNull()) {
        return tile;
    }
    if (auto cached = env_.library.cachedThumbnail(*asset)) {
        return *cached;
    }
    if (const ZoomCanvas* canvas = viewer_->pages->canvas(asset->localIdentifier); canvas && !canvas->image().isNull()) {
        return canvas->image().scaled(kThumbnailSide, kThumbnailSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    return {};
}

// The chrome starts to return before the way of closing is chosen, so it fades alike for both. A
// second call while closing does nothing.
void ViewerPresentation::dismissViewer(const QRectF& rect, double cornerRadius, QPointF releaseVelocity) {
    if (!viewer_ || env_.lift.lift() || dismissing_) {
        return;
    }
    const double speed = closingSpeed();
    setChrome(1, (reduceMotion() ? 0.16 : 0.26) / speed);
    if (!flyHome(rect, cornerRadius, releaseVelocity, speed)) {
        fling(speed);
    }
}

// Returns false before changing any state, so the caller can fall back to fling(). That happens
// with reduced motion, without a drawn image, or when the grid has no frame for the photo
// displayed, which may not be the one first opened.
bool ViewerPresentation::flyHome(const QRectF& rect, double cornerRadius, QPointF releaseVelocity, double speed) {
    if (reduceMotion() || !displayed_) {
        return false;
    }
    const ZoomCanvas* canvas = viewer_->pages->canvas(displayed_->localIdentifier);
    const auto tile = env_.tiles.frame(displayed_->localIdentifier, rect);
    if (!canvas || canvas->image().isNull() || !tile) {
        return false;
    }
    const ViewerMotion pose = motion(rect, cornerRadius);
    const QRectF photo = closingPhotoRect(displayed_->pixelSize, rect, pose);
    lift::Lift flight;
    flight.id = QUuid::createUuid();
    flight.startedAt = now();
    flight.asset = displayed_->localIdentifier;
    flight.mediaType = displayed_->mediaType;
    flight.image = canvas->image();
    flight.source = photo;
    flight.start = flight.location = photo.center();
    flight.sourceRotation = pose.rotation;
    // The page is scaled as a whole, so its radius shrinks on screen: 38 at a scale of 0.8 is
    // 30.4.
    flight.sourceRadius = pose.scale * pose.cornerRadius;
    flight.stage = lift::LiftStage::Returning;
    flight.dismissalFlight = lift::DismissalFlight::make(
        *tile, QSizeF(0.86 * releaseVelocity.x(), 0.82 * releaseVelocity.y()), speed, now());
    // Set before the flight is handed over, so that listeners reached through the lift's forwarded
    // signal already see the viewer as closing.
    dismissing_ = true;
    cover_.set(0, std::nullopt);
    env_.lift.flyHome(std::move(flight));
    publish();
    return true;
}

void ViewerPresentation::fling(double speed) {
    dismissing_ = true;
    cover_.set(0, Animation::easeOut(kFling / speed));
    const QSizeF current = offset();
    const QUuid id = viewer_->id;
    const auto done = [this, id] {
        if (viewer_ && viewer_->id == id) {
            clear();
        }
    };
    if (current.height() != 0) {
        // Goes at least 160 points, or 85 beyond the current pull: a pull of 40 ends at 160, one
        // of 120 at 205, with the same sign. Sideways travel grows by a quarter, from 30 to 37.5.
        const double away = std::max(std::abs(current.height()) + 85, 160.0);
        setOffset(QSizeF(1.25 * current.width(), current.height() < 0 ? -away : away), Animation::easeOut(kFling / speed));
    } else {
        publish();
    }
    // The timer lasts as long as the fade and ends both cases, including a close from rest, where
    // only the cover animates and the photo does not move.
    flingEnd_ = env_.scheduler.after(kFling / speed, done);
}

// Marks the viewer as closing and drops the backdrop at once, but neither moves the photo nor
// schedules clear().
void ViewerPresentation::beginDismissing() {
    dismissing_ = true;
    cover_.set(0, std::nullopt);
    publish();
}

// The chrome is set first because closingSpeed() reads the displayed photo, which is reset right
// after.
void ViewerPresentation::clear() {
    setChrome(1, (reduceMotion() ? 0.16 : 0.26) / closingSpeed());
    viewer_.reset();
    displayed_.reset();
    flingEnd_.cancel();
    if (!env_.lift.state().selectedPhotos.empty()) {
        env_.lift.setSelectedPhotos({});
    }
    offsetX_.set(0, std::nullopt);
    offsetY_.set(0, std::nullopt);
    // The backdrop's 0 keeps the product in backdropOpacity() at zero, so the cover can return to
    // 1 for the next opening without showing.
    backdrop_.set(0, std::nullopt);
    cover_.set(1, std::nullopt);
    reachedSelectionLimit_ = opening_ = rounding_ = dismissing_ = false;
    showsVideoPlayer_ = false;
    publish();
    // Released after publish(), so listeners have been told that the player is no longer shown
    // before it goes.
    player_.reset();
}

// Drops selected photos that are gone from the current assets and shows the first one left, or
// closes when none is. A new id makes the pager rebuild its pages, and the null opening shows the
// photo without a zoom.
void ViewerPresentation::reopenOnSelection() {
    if (!viewer_) {
        return;
    }
    const photos::PhotoAssets assets = env_.assets ? env_.assets() : viewer_->assets;
    auto selected = env_.lift.state().selectedPhotos;
    std::erase_if(selected, [&assets](const lift::SelectedPhoto& photo) {
        return !assets.contains(photo.asset->localIdentifier);
    });
    if (selected.empty()) {
        clear();
        return;
    }
    // The index has a value here, since photos missing from these assets were erased above.
    const auto index = assets.indexOf(selected.front().asset->localIdentifier);
    const QImage placeholder = selected.front().thumbnail;
    env_.lift.setSelectedPhotos(selected);
    displayed_ = assets[*index];
    viewer_ = Viewer{QUuid::createUuid(), assets, *index, displayed_, placeholder, nullptr};
    publish();
}

// Only displayed_ follows the paging; the viewer keeps the asset it was opened with. Selection,
// video and the flight home go by displayed_.
void ViewerPresentation::didPage(const photostore::AssetRef& asset) {
    if (viewer_ && asset) {
        displayed_ = asset;
        publish();
    }
}

// Requires the chrome, so a video cannot start during a drag, an opening, a lift or a close. The
// player exists before the flag announces it.
void ViewerPresentation::playVideo() {
    if (showsChrome() && displaysVideo() && env_.videos) {
        player_.reset(new preview::VideoPlayer(std::make_unique<AssetVideoFile>(*env_.videos, displayed_)));
        showsVideoPlayer_ = true;
        publish();
    }
}

void ViewerPresentation::closeVideo() {
    if (showsVideoPlayer_) {
        showsVideoPlayer_ = false;
        publish();
        player_.reset();
    }
}

void ViewerPresentation::dismissSelectionLimit() {
    if (reachedSelectionLimit_) {
        reachedSelectionLimit_ = false;
        publish();
    }
}

bool ViewerPresentation::showsChrome() const {
    return viewer_ && !env_.lift.lift() && offset().isNull() && !dismissing_ && !opening_;
}

bool ViewerPresentation::displaysVideo() const {
    return displayed_ && displayed_->mediaType == photostore::MediaType::Video;
}

// Counts from 1 in the order of selection, so the third photo picked gives 3; 0 means the
// displayed photo is not selected.
int ViewerPresentation::selectionNumber() const {
    const auto& selected = env_.lift.state().selectedPhotos;
    const auto found = std::find_if(selected.begin(), selected.end(),
                                    [this](const lift::SelectedPhoto& photo) { return same(photo.asset, displayed_); });
    return found == selected.end() ? 0 : int(found - selected.begin()) + 1;
}

// Multiplies the opening fade, the closing or grid-reveal fade and the pull. From a pull of 115
// points the chrome is at 1, which leaves the backdrop a fifth of its opacity.
double ViewerPresentation::backdropOpacity() const {
    const double time = now();
    // The grid shows through as the photo is pulled, as the app's chrome comes back.
    const double pulled = 1 - 0.8 * chromeOpacityForPull(offsetY_.value(time));
    return backdrop_.value(time) * cover_.value(time) * pulled;
}

QString ViewerPresentation::selectionLimitText() {
    return tr("You can select up to %1 items.").arg(kSelectionLimit);
}

} // namespace tavrin::viewer
