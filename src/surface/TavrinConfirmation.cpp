/*
 * Derives a receipt's timing and look from its stored times alone, so sampling keeps no state.
 */
#include "surface/TavrinConfirmation.h"

#include "surface/Easing.h"

#include <algorithm>

namespace tavrin::surface {
namespace {

// How long a receipt takes to open.
constexpr double kOpenDuration = 0.2;

} // namespace

TavrinConfirmation TavrinConfirmation::greenReceipt(double startedAt, std::optional<double> holdUntil) {
    return {startedAt, holdUntil, kGreenReceiptClose, true};
}

// A hold can lengthen the opening but not cut it short. Started at 10 without a hold, a green
// receipt closes from 10.2 to 11.6.
double TavrinConfirmation::closeStart() const {
    return std::max(startedAt + kOpenDuration, holdUntil.value_or(startedAt));
}

double TavrinConfirmation::closeEnd() const {
    return closeStart() + closeDuration;
}

ConfirmationSample TavrinConfirmation::sample(double t, bool reduceMotion) const {
    const float open = smoothstep((t - startedAt) / kOpenDuration);
    const float close = smoothstep((t - closeStart()) / closeDuration);
    const float a = isGreenReceipt ? 1.27F : 0.72F;
    const float b = isGreenReceipt ? 1.85F : 1.3F;
    // Tint stays at its opened value through the close; visibility does the fading.
    return {open, reduceMotion ? 0.0F : a * open - b * close, -1.0F, 1.0F - close};
}

} // namespace tavrin::surface
