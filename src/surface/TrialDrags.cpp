/*
 * Turns cube drags, invitation pulls and trial stage changes into edits of one fading run, along
 * with feedback counters and haptic stops. Run edits go through update() or fade(), stamped with
 * the scheduler's media time. trackTrial() follows a drag and endTrialDrag() closes it; while the
 * cube is tracked, its motion is published to the link with the same floored pull that the local
 * run gets.
 */
#include "surface/TrialDrags.h"

#include "surface/SurfaceLink.h"

#include <cmath>

namespace tavrin::surface {

namespace {

constexpr double kInvitationFade = Playback::kFadeDuration;

} // namespace

// run_ takes the scheduler from parts_, not from the moved-from argument, which relies on parts_
// being declared first.
TrialDrags::TrialDrags(Parts parts) : parts_(std::move(parts)), run_(parts_.scheduler) {}

double TrialDrags::now() const {
    return parts_.scheduler.clock().mediaTime();
}

std::optional<link::PhoneTrial::Stage> TrialDrags::stage() const {
    const auto trial = parts_.link.phoneTrial();
    return trial ? std::optional(trial->stage) : std::nullopt;
}

void TrialDrags::update(double pull, TavrinDirection direction) {
    const double t = now();
    run_.edit([&](std::optional<Playback>& run) { updateTrialPlayback(run, pull, direction, t); });
}

void TrialDrags::fade(double duration) {
    const double t = now();
    run_.edit([&](std::optional<Playback>& run) {
        if (run) {
            run->beginFade(t, duration);
        }
    });
}

double TrialDrags::trackTrial(std::optional<QPointF> point, const QRectF& frame, double cubeWidth, double inset) {
    double pull = 0;
    std::optional<TrialEdgePosition> position;
    if (point) {
        const SideZone zone{frame, frame.width(), inset, false};
        pull = zone.pull(point->x());
        // How far the cube's centre has passed into the edge, in cube widths.
        const double fraction = 0.5 - (point->x() - frame.left()) / cubeWidth;
        // Half a cube width inside the edge gives 0 and the edge itself 0.5: with a width of 60, a
        // centre 15 from the left gives 0.5 - 0.25 = 0.25. Farther in there is no position to
        // publish.
        if (fraction > 0 && frame.height() > 0) {
            position = TrialEdgePosition{(point->y() - frame.top()) / frame.height(), fraction};
        }
    }
    // Written as a negation so that a NaN pull also counts as leaving; haptics stop once, on the
    // crossing.
    if (trialTracking_ && !(pull > kRestingPull)) {
        parts_.stopHaptics();
    }
    trialTracking_ = pull > kRestingPull;
    // std::max would return the NaN here, so it is replaced by the floor first.
    const double shown = std::isnan(pull) ? kRestingPull : std::max(pull, kRestingPull);
    update(shown, TavrinDirection::entrance);
    parts_.link.publishTrialMotion(shown, position);
    return pull;
}

void TrialDrags::endTrialDrag(bool sent) {
    trialTracking_ = false;
    parts_.clearFileDropReady();
    parts_.stopHaptics();
    const auto current = stage();
    if (sent) {
        parts_.feedback.dropImpact.increment();
        if (current == link::PhoneTrial::Stage::Sending) {
            update(kHeldPull, TavrinDirection::entrance);
            fade(kSentFade);
        }
        return;
    }
    if (current == link::PhoneTrial::Stage::Ready) {
        update(kRestingPull, TavrinDirection::entrance);
        parts_.link.publishTrialMotion(kRestingPull, std::nullopt);
    }
}

void TrialDrags::trackInvitation(std::optional<double> pull, bool receiving) {
    if (pull) {
        update(*pull, receiving ? TavrinDirection::exit : TavrinDirection::entrance);
    } else {
        fade(kInvitationFade);
    }
}

void TrialDrags::trackInvitationDrag(std::optional<double> pull, bool receiving, bool ready) {
    if (!pull || !isEngaged(*pull)) {
        endInvitationDrag(false);
        trackInvitation(std::nullopt, receiving);
        return;
    }
    invitationDropReady_ = ready;
    update(*pull, receiving ? TavrinDirection::exit : TavrinDirection::entrance);
}

void TrialDrags::endInvitationDrag(bool completed) {
    // Tests whether a value is present, not whether it is true: a drag that was tracked but not
    // ready still stops the haptics.
    if (invitationDropReady_) {
        invitationDropReady_.reset();
        parts_.stopHaptics();
    }
    if (completed) {
        parts_.feedback.dropImpact.increment();
    }
}

void TrialDrags::trialPullChanged(std::optional<double> pull) {
    if (pull) {
        update(*pull, TavrinDirection::exit);
    }
}

void TrialDrags::trialStageChanged(std::optional<link::PhoneTrial::Stage> stage) {
    using Stage = link::PhoneTrial::Stage;
    // A none stage equals no enumerator, so it falls through all the tests to the fade at the end.
    if (stage == Stage::Returned) {
        parts_.stopHaptics();
        update(kHeldPull, TavrinDirection::exit);
        parts_.feedback.success.increment();
        return;
    }
    if (stage == Stage::Sending || stage == Stage::OnMac) {
        return;
    }
    if (stage == Stage::Ready) {
        const auto trial = parts_.link.phoneTrial();
        if (!trial || !trial->isCubePairing()) {
            update(kRestingPull, TavrinDirection::entrance);
            return;
        }
    }
    // No try-out, or a cube pairing ready to go.
    fade(Playback::kFadeDuration);
}

} // namespace tavrin::surface
