#pragma once

#include "link/cube/TrialRecords.h"
#include "surface/FadingRun.h"
#include "surface/FeedbackSink.h"
#include "surface/SurfaceGeometry.h"

#include <QPointF>
#include <QRectF>
#include <functional>
#include <optional>

namespace tavrin::surface {

class SurfaceLink;

// The pairing cube's try-out drag and the phone pairing invitation on the side edge: one run of their
// own, their feedback counters, and the cube's motion mirrored to the peer. One concern of the surface.
// Main thread only.
class TrialDrags {
public:
    // A try-out run never shows less than this: a low, inviting glow where the cube can go.
    static constexpr double kRestingPull = 0.32;
    static constexpr double kHeldPull = surface::kHeldPull;
    static constexpr double kSentFade = 0.4;

    struct Parts {
        Scheduler& scheduler;
        SurfaceLink& link;
        SurfaceFeedback& feedback;
        std::function<void()> stopHaptics;
        std::function<void()> clearFileDropReady;
    };

    explicit TrialDrags(Parts parts);

    void trialLiftFeedback() { parts_.feedback.trialLift.increment(); }
    void invitationThresholdFeedback() { parts_.feedback.invitationThreshold.increment(); }
    // The cube's centre in global coordinates (none: no point) over the surface's global frame; answers
    // the raw side pull, always measured from the frame's left side.
    double trackTrial(std::optional<QPointF> point, const QRectF& frame, double cubeWidth, double inset);
    void endTrialDrag(bool sent);
    void trackInvitation(std::optional<double> pull, bool receiving);
    void trackInvitationDrag(std::optional<double> pull, bool receiving, bool ready);
    void endInvitationDrag(bool completed);

    // The peer's pull of the cube toward this device.
    void trialPullChanged(std::optional<double> pull);
    // The stage of the try-out started on this phone, none without one.
    void trialStageChanged(std::optional<link::PhoneTrial::Stage> stage);
    // The scene left the active phase: no invitation is ready any more.
    void sceneLeftActive() { invitationDropReady_.reset(); }

    const std::optional<Playback>& run() const { return run_.get(); }
    bool trialTracking() const { return trialTracking_; }
    std::optional<bool> invitationDropReady() const { return invitationDropReady_; }

private:
    double now() const;
    void update(double pull, TavrinDirection direction);
    void fade(double duration);
    std::optional<link::PhoneTrial::Stage> stage() const;

    Parts parts_;
    FadingRun run_;
    bool trialTracking_ = false;
    std::optional<bool> invitationDropReady_;
};

} // namespace tavrin::surface
