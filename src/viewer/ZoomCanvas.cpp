/*
 * Keeps eight animated numbers, four for the clip and four for the picture in it, and moves them
 * from a tile's crop to the full photo rectangle. configure() either sets the resting layout or
 * arms an opening; the zoom begins once an opening is armed and the page is in a window, in
 * whichever order these come. While it runs, configure() only stores the newest rectangle and
 * picture, which endZoom() applies.
 */
#include "ZoomCanvas.h"

#include "ViewerGeometry.h"
#include "preview/PreviewExposure.h"

#include <algorithm>

namespace tavrin::viewer {

using animation::Animation;
using animation::AnimatedValue;

ZoomCanvas::ZoomCanvas(Scheduler& scheduler, animation::FrameClock& frames, QObject* parent)
    : QObject(parent), scheduler_(scheduler), radius_(scheduler), dissolve_(scheduler, 1),
      frameTicks_(frames.subscribe(0, [this](double now) { return frame(now); })) {
    for (auto& value : frames_) {
        value = std::make_unique<AnimatedValue>(scheduler);
    }
}

// Reads four neighbours at one moment, so the x, y, width and height of a moving rectangle belong
// together.
QRectF ZoomCanvas::rectAt(std::size_t first) const {
    const double t = now();
    return {frames_[first]->value(t), frames_[first + 1]->value(t), frames_[first + 2]->value(t),
            frames_[first + 3]->value(t)};
}

void ZoomCanvas::place(const QRectF& crop, const QRectF& photo, const std::optional<Animation>& animation) {
    // The order must match rectAt(): the clip from index 0, the picture from index 4.
    const std::array<double, 8> targets{crop.x(), crop.y(), crop.width(), crop.height(),
                                        photo.x(), photo.y(), photo.width(), photo.height()};
    for (std::size_t i = 0; i < targets.size(); ++i) {
        frames_[i]->set(targets[i], animation);
    }
    frameTicks_.wake();
    Q_EMIT frameChanged();
}

void ZoomCanvas::configure(const QImage& image, const QRectF& rect, double cornerRadius,
                           const std::shared_ptr<ViewerOpening>& opening) {
    pending_ = image;
    destination_ = QRectF(QPointF(0, 0), rect.size());
    if (zooming_) {
        // The zoom's end takes the latest rectangle and picture.
        return;
    }
    // An opening runs once: a started one, or one for which openingFrames() gives no start, falls
    // through to the resting layout.
    if (opening && !opening->started) {
        if (const auto start = openingFrames(opening->source, rect)) {
            place(start->crop, start->photo, std::nullopt);
            shown_ = opening->image;
            previous_ = QImage();
            Q_EMIT imageChanged();
            opening_ = opening;
            startZoomIfVisible();
            return;
        }
    }
    place(destination_, QRectF(QPointF(0, 0), destination_.size()), std::nullopt);
    swapImage(image);
    if (cornerRadius != appliedRadius_) {
        appliedRadius_ = cornerRadius;
        radius_.set(cornerRadius, Animation::easeOut(kCornerChange));
        frameTicks_.wake();
    }
}

void ZoomCanvas::setInWindow(bool inWindow) {
    inWindow_ = inWindow;
    startZoomIfVisible();
}

void ZoomCanvas::startZoomIfVisible() {
    if (!inWindow_ || zooming_ || !opening_ || opening_->started) {
        return;
    }
    // Marked before the zoom is scheduled, so that a second configure() or setInWindow() cannot
    // schedule it again.
    opening_->started = true;
    zooming_ = true;
    zoomStart_ = scheduler_.after(0, [this] { zoom(); });
}

void ZoomCanvas::zoom() {
    // The local copy keeps the opening alive while its callback runs.
    const auto opening = opening_;
    if (opening->start) {
        opening->start();
    }
    place(destination_, QRectF(QPointF(0, 0), destination_.size()), Animation::easeInOut(opening->duration));
    zoomEnd_ = scheduler_.after(opening->duration, [this] { endZoom(); });
}

void ZoomCanvas::endZoom() {
    // The zoom's state is cleared before finish() is called, so a configure() made from that
    // callback takes the usual route instead of being held back.
    const auto opening = std::move(opening_);
    zooming_ = false;
    place(destination_, QRectF(QPointF(0, 0), destination_.size()), std::nullopt);
    if (opening && opening->finish) {
        opening->finish();
    }
    swapImage(pending_);
}

void ZoomCanvas::swapImage(const QImage& image) {
    // QImage compares pixels; the same picture object shares its data.
    if (image.cacheKey() == shown_.cacheKey() && image.isNull() == shown_.isNull()) {
        return;
    }
    const bool atOnce = shown_.isNull() || image.isNull() || preview::exposure::isHighDynamicRange(image);
    previous_ = atOnce ? QImage() : shown_;
    shown_ = image;
    // Jumping to 0 first restarts the dissolve even when the last one is complete or halfway.
    dissolve_.set(0, std::nullopt);
    dissolve_.set(1, atOnce ? std::nullopt : std::optional(Animation::easeInOut(kDissolve)));
    frameTicks_.wake();
    Q_EMIT imageChanged();
    Q_EMIT frameChanged();
}

bool ZoomCanvas::frame(double time) {
    Q_EMIT frameChanged();
    const bool moving = std::any_of(frames_.begin(), frames_.end(), [time](const auto& value) {
        return value->isAnimating(time);
    });
    return moving || radius_.isAnimating(time) || dissolve_.isAnimating(time);
}

} // namespace tavrin::viewer
