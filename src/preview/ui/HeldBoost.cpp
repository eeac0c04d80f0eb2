/*
 * Makes a boosted copy of an image on a worker and keeps it under that image's cacheKey. update()
 * starts or drops the work, the result is posted to the main thread and stored there, and
 * boostOf() gives it out only for the image it came from. key_ marks the request, sourceKey_ the
 * finished copy.
 */
#include "HeldBoost.h"

#include "preview/PreviewExposure.h"
#include "platform/runtime/MainThread.h"

#include <QRunnable>
#include <QThreadPool>

namespace tavrin::preview {

namespace {
constexpr double kHeldExposure = 0.5;

void onPool(std::function<void()> work) { QThreadPool::globalInstance()->start(std::move(work)); }
} // namespace

HeldBoost::HeldBoost(std::function<void()> ready, Worker worker)
    : ready_(std::move(ready)), worker_(worker ? std::move(worker) : Worker(onPool)) {}

void HeldBoost::update(const QImage& image, bool wanted) {
    const bool boosts = wanted && !image.isNull() && !exposure::isHighDynamicRange(image);
    if (!boosts) {
        key_.reset();
        boosted_.reset();
        lifetime_.renew();
        return;
    }
    // Already asked for, whether running, done or failed; a boost that failed is not tried again
    // until the hold ends or the picture changes.
    if (key_ == image.cacheKey()) {
        return;
    }
    key_ = image.cacheKey();
    boosted_.reset();
    lifetime_.renew();
    auto deliver = lifetime_.guard([this, key = image.cacheKey()](std::optional<QImage> result) {
        if (key_ != key || !result) {
            return;
        }
        sourceKey_ = key;
        boosted_ = std::move(result);
        ready_();
    });
    // The worker uses only its captured copies and no member of this object, which may be gone by
    // then.
    worker_([image, deliver = std::move(deliver)]() mutable {
        // Drawn on a standard-range display, so the copy kept is already brought back to it.
        std::optional<QImage> result;
        if (auto wide = exposure::boosted(image, kHeldExposure)) {
            result = exposure::standardRange(*wide);
        }
        postToMain([deliver = std::move(deliver), result = std::move(result)]() mutable { deliver(std::move(result)); });
    });
}

std::optional<QImage> HeldBoost::boostOf(const QImage& image) const {
    if (boosted_ && !image.isNull() && sourceKey_ == image.cacheKey()) {
        return boosted_;
    }
    return std::nullopt;
}

} // namespace tavrin::preview
