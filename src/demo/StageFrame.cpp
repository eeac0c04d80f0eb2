/*
 * Works out what the stage shows at time t from the demo's state. stageFrame takes the opening
 * time and pull from a grab or a transfer, has openingFrame compose the left and right effect
 * frames, and adds the transfer's progress for the moving artwork. Both openings share one set of
 * times and one arrival sample and differ only in direction. Nothing is kept between calls, so the
 * same arguments describe the same moment again.
 */
#include "demo/DemoState.h"

#include "surface/EffectComposition.h"
#include "surface/Easing.h"
#include "surface/Playback.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tavrin::demo {

using surface::clamp01;
using surface::ConfirmationSample;
using surface::EffectFrame;
using surface::smootherstep;
using surface::smoothstep;
using surface::TavrinDirection;

namespace {

// After release the opening widens to this pull in 0.48 s; no opening is pulled wider.
constexpr double kWidestPull = 0.84;
// The openings close this long after the arrival, over the surface's fade.
constexpr double kCloseDelay = 0.7;
constexpr double kFadeDuration = surface::Playback::kFadeDuration;
// The demo's openings pulse more softly than the surface's.
constexpr float kPulseGain = 0.36F;

struct OpeningTimes {
    double openAt = 0;
    double pull = 0;  // P: the displayed pull
    double closeAt = 0; // C
    double arrivalEnd = 0; // TE
};

// Rises quickly and then levels off: 0 stays 0, 0.5 becomes about 0.79 and 1 stays 1. The input
// must not exceed 1, since a negative base with a fractional exponent gives NaN; shownPull ends at
// about 0.83.
float eased(float shown) { return std::pow(1 - std::pow(1 - shown, 2.4F), 1.1F); }
// A pull of 0.06 or less shows as 0, and the cap of 0.84 gives 0.78 / 0.94, about 0.83.
float shownPull(double pull) { return std::max((static_cast<float>(std::min(pull, kWidestPull)) - 0.06F) / 0.94F, 0.0F); }

// The arrival's green tint over the stream: none before the arrival, then it opens in 0.2 s and closes
// over 1.4 s.
ConfirmationSample arrivalSample(const std::optional<Transfer>& transfer, double arrivalEnd, double t,
                                 bool reduceMotion) {
    ConfirmationSample sample{0, 0, -1, 1};
    if (!transfer || t < transfer->releasedAt) {
        return sample;
    }
    sample.streamTime = static_cast<float>(t - transfer->releasedAt);
    if (t >= arrivalEnd) {
        const float a = smoothstep((t - arrivalEnd) / 0.2);
        const float b = smoothstep((t - arrivalEnd - 0.2) / 1.4);
        sample.tint = a;
        // The expansion is 1.27 at 0.2 s after the arrival, when only a has reached 1. Once b is 1
        // too it is 1.27 - 1.85 = -0.58, so it ends below zero rather than at it.
        sample.expansion = reduceMotion ? 0.0F : 1.27F * a - 1.85F * b;
        sample.visibility = 1 - b;
    }
    return sample;
}

EffectFrame openingFrame(TavrinDirection direction, const OpeningTimes& times, const ConfirmationSample& arrival,
                         QSizeF stage, double t, bool reduceMotion) {
    const double target = std::min(times.pull, kWidestPull);
    surface::Playback run(times.openAt, target, direction);
    // The playback is built anew for each frame, so the fade has to be begun again from its
    // absolute start time, before visibility(t) is read below.
    if (times.closeAt <= t) {
        run.beginFade(times.closeAt, kFadeDuration);
    }
    surface::EffectInputs in;
    in.run = &run;
    in.size = stage;
    in.pull = static_cast<float>(target);
    in.approach = shownPull(target);
    in.visibility = run.visibility(t);
    in.receiptOverride = arrival;
    in.reduceMotion = reduceMotion;
    in.at = t;
    in.pulseTime = t;
    EffectFrame frame = surface::composeEffectFrame(in);
    frame.gradient.w *= kPulseGain;
    return frame;
}

} // namespace

PixelTransferArtwork stageFrame(const DemoState& state, QSizeF stage, double t, bool reduceMotion, double displayScale) {
    // A grab in progress wins over one that is flying back.
    const std::optional<Grab> g = state.grab ? state.grab : state.returningGrab(stage, t);
    const std::optional<Transfer>& transfer = state.transfer;

    OpeningTimes times;
    bool hasOpen = false;
    // The transfer's own opening time comes first, so the openings keep their timing after the
    // release.
    if (transfer && transfer->source.openedAt) {
        times.openAt = *transfer->source.openedAt;
        hasOpen = true;
    } else if (g && g->openedAt) {
        times.openAt = *g->openedAt;
        hasOpen = true;
    }
    // Without a transfer the end is infinite, which makes closeAt infinite too: the openings
    // cannot start to fade before a release.
    times.arrivalEnd = transfer ? transfer->releasedAt + transfer->paddedDuration() : std::numeric_limits<double>::infinity();
    const double elapsed = transfer ? std::max(t - transfer->releasedAt, 0.0) : 0.0;
    if (transfer) {
        const double s = transfer->source.pull;
        // Starts at the pull held on release and reaches 0.84 after 0.48 s. From 0.5, halfway at
        // 0.24 s, it is 0.5 + 0.34 * 0.5 = 0.67.
        times.pull = s + (kWidestPull - s) * smootherstep(clamp01(elapsed / 0.48));
    } else {
        times.pull = g ? g->pull : 0.0;
    }
    times.closeAt = times.arrivalEnd + kCloseDelay;

    PixelTransferArtwork artwork;
    artwork.displayScale = displayScale;
    artwork.reduceMotion = reduceMotion;
    artwork.previewGain = 1.14;
    // Once the fade is over, left and right keep their default frames.
    if (hasOpen && t < times.closeAt + kFadeDuration) {
        const ConfirmationSample arrival = arrivalSample(transfer, times.arrivalEnd, t, reduceMotion);
        artwork.left = openingFrame(TavrinDirection::entrance, times, arrival, stage, t, reduceMotion);
        artwork.right = openingFrame(TavrinDirection::exit, times, arrival, stage, t, reduceMotion);
    }
    if (g) {
        artwork.heldCenter = g->center;
    }
    artwork.releaseDestination = QPointF(stage.width(), 0.36 * stage.height());
    if (transfer) {
        artwork.releasedAt = transfer->releasedAt;
        artwork.elapsed = elapsed;
        // The streaks run over the plain duration, while transferProgress and completedAt go by
        // the padded one.
        artwork.streakProgress = StreakProgress{transfer->releasedAt, clamp01(elapsed / transfer->duration),
                                                eased(shownPull(transfer->source.pull))};
        artwork.transferProgress = transfer->visibleProgress(elapsed);
        if (elapsed >= transfer->paddedDuration()) {
            // Counted from the release, like elapsed, and not a clock time.
            artwork.completedAt = transfer->paddedDuration();
        }
        artwork.releaseSource = transfer->source.center;
        // Moves the destination one stage width to the right of the source: on a stage 400 wide, a
        // cube released at x = 17 heads for x = 417.
        artwork.releaseDestination.rx() += transfer->source.center.x();
        artwork.visibleFraction = transfer->source.visibleFraction;
    }
    return artwork;
}

} // namespace tavrin::demo
