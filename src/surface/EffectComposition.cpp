/*
 * Works out the values of one frame of the light from a snapshot of inputs. composeEffectFrame
 * settles the receipt first, because intensity, approach and pulse all depend on it, and then adds
 * the run's gradient and the burn values. OutgoingReceipt carries state from frame to frame:
 * interruptClosing freezes the current look, and sample blends from it to the live one. Ember
 * frames and the streaks of a flash are computed apart, from their own burst.
 */
#include "surface/EffectComposition.h"

#include "surface/Easing.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tavrin::surface {

namespace {

float f(double value) { return static_cast<float>(value); }

float receiptPulse(const ConfirmationSample& receipt, bool reduceMotion) {
    if (reduceMotion || receipt.streamTime < 0) {
        return 0;
    }
    // A 0.9 s pulse that fades in over 0.12 s.
    const float st = receipt.streamTime;
    // 6.981317 is 2π / 0.9, so one full sine wave fills the period and q is negative in its second
    // half.
    const float q = std::sin(std::fmod(st, 0.9F) * 6.981317F) * smoothstep(std::min(st / 0.12F, 1.0F));
    // Tint lifts the pulse towards 1: q = 0.2 stays 0.2 without tint and becomes 0.6 at tint 0.5.
    return receipt.visibility * (q + receipt.tint * (1 - q));
}

Float3 burnShape(const BottomRelease* release, double t) {
    if (release == nullptr || !release->isFile) {
        return {1, 1, 0};
    }
    // Halfway through the release d is 0.5 and the shape {0.5, 0.66, 0.5}; at the end it is
    // {0.025, 0.32, 1}, where the floor keeps the travel scale above zero.
    const float d = smoothstep((t - release->startedAt) / release->duration);
    return {std::max(1 - d, 0.025F), 1 - 0.68F * d, d};
}

// Embers win over a release but count only on the bottom edge. A release gives a burst only if it
// is not a file and motion is not reduced.
Float4 burnBurst(const EffectInputs& in) {
    if (in.bottom && in.fileEmbers) {
        return {f(in.fileEmbers->origin.x()), 0, f(in.at - in.fileEmbers->startedAt), 2};
    }
    if (in.bottomRelease != nullptr && !in.bottomRelease->isFile && !in.reduceMotion) {
        const BottomRelease& release = *in.bottomRelease;
        return {f(release.origin.x()), f(release.origin.y()), f(in.at - release.startedAt), 1};
    }
    return {};
}

} // namespace

ConfirmationSample receiptSample(std::optional<double> transferTime, const std::optional<TavrinConfirmation>& confirmation,
                                 double t, bool reduceMotion) {
    // A stream time of -1 means no stream and silences receiptPulse. Visibility starts at 1
    // because the frame's intensity is multiplied by it, and 0 would darken a run that has no
    // receipt.
    ConfirmationSample sample{0, 0, -1, 1};
    if (confirmation) {
        sample = confirmation->sample(t, reduceMotion);
    }
    // The transfer's start wins over the receipt's, so the stream clock does not jump back on
    // confirmation: started at 10 and confirmed at 12, it reads 2.5 at t = 12.5, not 0.5.
    if (transferTime) {
        sample.streamTime = f(std::max(t - *transferTime, 0.0));
    } else if (confirmation) {
        sample.streamTime = f(std::max(t - confirmation->startedAt, 0.0));
    }
    return sample;
}

EffectFrame composeEffectFrame(const EffectInputs& in) {
    const double t = in.at;
    const ConfirmationSample receipt =
        in.receiptOverride ? *in.receiptOverride : receiptSample(in.transferTime, in.confirmation, t, in.reduceMotion);
    const float rv = receipt.visibility;

    EffectFrame frame;
    const float width = f(in.size.width());
    const float height = f(in.size.height());
    // The axes swap at the bottom: a 400 by 800 surface has travel length 400 at the side and 800
    // at the bottom.
    frame.geometry.x = in.bottom ? height : width;
    frame.geometry.y = in.bottom ? width : height;
    frame.geometry.z = frame.geometry.y * 0.5F;
    // Maps 0 to 0, 0.5 to about 0.79 and 1 to 1. Approach must stay within 0...1, since outside it
    // a negative base under a fractional power gives NaN.
    const float e = std::pow(1 - std::pow(1 - in.approach, 2.4F), 1.1F);
    const float v = in.visibility * e;
    // Tint fills in what the run lacks: v = 0.5 with tint 0.5 gives 0.75, and full tint lights the
    // edge even without a run.
    frame.geometry.w = rv * (v + receipt.tint * (1 - v));

    Float4 gradient = in.run != nullptr ? in.run->gradient.frame(t, in.steady) : Float4{};
    // Replaces whatever the run's gradient put in this lane.
    gradient.w = receiptPulse(receipt, in.reduceMotion);

    const float clock = in.run != nullptr ? f(std::max(t - in.run->startedAt, 0.0)) : 0.0F;
    frame.motion = {in.reduceMotion ? 1.0F : clock, gradient.x, in.reduceMotion ? 0.0F : 1.0F, 1.0F};
    frame.approach = std::max(in.approach, 0.83F * receipt.tint);
    // Turns once every 6.3 s (2π / 6.3).
    frame.pulsePhase = f(std::fmod(in.pulseTime, 6.3) * 0.9973310011396169);
    frame.pulsePull = in.pull;
    frame.exitAmount = in.run != nullptr && in.run->direction == TavrinDirection::exit ? 1.0F : 0.0F;
    frame.gradient = gradient;
    frame.confirmation = receipt;
    frame.bottom = in.bottom ? 1.0F : 0.0F;
    frame.headerLightFraction = in.headerFraction;
    // A breath of 2.3 s that begins 0.66 s after the drop zone armed.
    frame.burnBreathPhase = in.bottom ? std::max(gradient.z - 0.66F, 0.0F) * 2.7318196F : 0.0F;
    frame.burnBurst = burnBurst(in);
    frame.burnShape = burnShape(in.bottomRelease, t);
    return frame;
}

ConfirmationSample OutgoingReceipt::sample(double t, std::optional<double> transferringSince, bool reduceMotion) const {
    ConfirmationSample live = receiptSample(transferringSince, confirmation, t, reduceMotion);
    // Closing is turned into widening: at visibility 0.25 the expansion grows by 0.435 and the
    // tint falls to a quarter. Visibility is set to 1 last, because both steps need its old value.
    if (confirmation && keepsOpen) {
        const float close = 1 - live.visibility;
        live.expansion += reduceMotion ? 0.0F : 0.58F * close;
        live.tint *= live.visibility;
        live.visibility = 1;
    }
    if (interrupted) {
        // Blends from the frozen receipt to the live one over 0.25 s.
        const float k = smoothstep((t - interrupted->startedAt) * 4);
        const ConfirmationSample& r = interrupted->sample;
        const auto blend = [k](float from, float to) { return from + (to - from) * k; };
        // The interrupted receipt stays stored after the blend, but k is then 1 and the live
        // values come through.
        live = {blend(r.tint, live.tint), blend(r.expansion, live.expansion), blend(r.streamTime, live.streamTime),
                blend(r.visibility, live.visibility)};
    }
    return live;
}

void OutgoingReceipt::interruptClosing(double t, bool reduceMotion) {
    if (!confirmation || keepsOpen) {
        return;
    }
    // Must be sampled before the confirmation is cleared. If an earlier blend is still running,
    // its present mix is what gets frozen.
    interrupted = InterruptedReceipt{sample(t, transferStartedAt, reduceMotion), t};
    confirmation.reset();
    // A transfer still waiting for its receipt keeps its start, so its stream clock runs on.
    if (!waitingForReceipt) {
        transferStartedAt.reset();
    }
}

void closeSideTavrinIfIdle(std::optional<Playback>& run, bool sideDragging, bool outgoingNeedsTavrin,
                           const OutgoingReceipt& receipt, double now) {
    if (sideDragging || outgoingNeedsTavrin || receipt.waitingForReceipt || receipt.confirmation) {
        return;
    }
    fadeSidePlayback(run, now);
}

EffectFrame emberFrame(QSizeF surfaceSize, float headerFraction, double footerClearance,
                       const std::optional<LightBurst>& embers, bool tabReady, double now) {
    EffectFrame frame;
    if (!embers || !tabReady) {
        return frame;
    }
    frame.geometry = {f(surfaceSize.height()), f(surfaceSize.width()), f(surfaceSize.width() * 0.5), 0};
    frame.motion = {0, 0, 1, 1};
    frame.bottom = 1;
    frame.headerLightFraction = headerFraction;
    // The height comes from the footer clearance, not from the embers' own origin.
    frame.burnBurst = {f(embers->origin.x()), f(footerClearance), f(now - embers->startedAt), 2};
    return frame;
}

TransferFlash transferFlash(double t, const ConfirmationSample& receipt, const LightBurst& burst, QSizeF size) {
    TransferFlash flash;
    flash.red = 0.13F * receipt.tint;
    flash.blue = 1 - 0.52F * receipt.tint;
    const double h = size.height();
    const double ox = std::max(burst.origin.x(), 25.0);
    const double oy = burst.origin.y();
    const double elapsed = t - burst.startedAt;
    // Each streak's path depends only on its index and the elapsed time, so it holds together from
    // frame to frame. The last wave ends at 0.096 + 0.3 = 0.396 s, within ExpiringBurst's 0.43 s.
    for (int i = 0; i < TransferFlash::kStreakCount; ++i) {
        // Seven waves 16 ms apart, each flying for 0.3 s.
        const double p = clamp01((elapsed - 0.016 * (i % 7)) / 0.3);
        // Squaring makes a streak start slowly and speed up. As s reaches 1, the scatter vanishes
        // and it arrives at x = 0, at half the height.
        const double s = p * p;
        const double y = oy + (h / 2 - oy) * s + std::sin(2.4 * i) * (14 + 3 * i) * (1 - s);
        const double x = (1 - s) * (ox + 6 + ((17 * i) % 52));
        const double length = 3 + (i % 5) + 12 * s;
        const double thickness = i % 3 == 0 ? 0.8 : 0.4;
        // Zero before a streak's wave begins and practically zero once it lands, so all streaks
        // can stay in the array.
        const float alpha = f(std::max(std::sin(std::numbers::pi * p), 0.0)) * receipt.visibility;
        const QRectF core(x, y, length, thickness);
        flash.streaks[static_cast<std::size_t>(i)] = {core.adjusted(-5, -0.75, 5, 0.75), core, 0.3F * alpha, alpha};
    }
    return flash;
}

} // namespace tavrin::surface
