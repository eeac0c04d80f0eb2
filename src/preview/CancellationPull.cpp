/*
 * Keeps the latest finger sample while a drag runs and, on release, swaps it for a timed ease
 * back, so a card's position can be computed for a given time without a timer.
 */
#include "CancellationPull.h"

#include "platform/animation/TimingCurve.h"

#include <algorithm>
#include <cmath>

namespace tavrin::preview {

void CancellationPull::changed(QPointF location, QSizeF translation) {
    // Only the first sample has to pass this test; after it, a drag may turn back or vertical and
    // still be followed.
    if (!sample_ && !(translation.width() > std::abs(translation.height()))) {
        return;
    }
    sample_ = Sample{location, QSizeF(std::max(translation.width(), 0.0), translation.height())};
}

bool CancellationPull::ended(QSizeF translation, double time) {
    // Must be read before the sample is cleared: offset() would otherwise answer from the previous
    // ease back, not from where the finger left the card.
    releasedOffset_ = offset(time);
    releasedAt_ = time;
    sample_.reset();
    return translation.width() >= kCancelDistance && translation.width() > std::abs(translation.height());
}

double CancellationPull::offset(double time) const {
    if (sample_) {
        return sample_->translation.width();
    }
    const double fraction = (time - releasedAt_) / kResetDuration;
    if (!(fraction < 1)) {
        return 0;
    }
    return releasedOffset_ * (1 - animation::TimingCurve::easeOut().progress(std::max(fraction, 0.0)));
}

bool CancellationPull::settling(double time) const {
    return !sample_ && releasedOffset_ != 0 && time < releasedAt_ + kResetDuration;
}

} // namespace tavrin::preview
