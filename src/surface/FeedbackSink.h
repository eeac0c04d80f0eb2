#pragma once

#include "platform/haptics/HapticEngine.h"

#include <map>
#include <memory>
#include <optional>
#include <string>

namespace tavrin::surface {

// One piece of sensory feedback a screen asks for.
struct SensoryFeedback {
    enum class Kind { impact, selection, success };
    enum class Weight { light, medium, heavy };
    enum class Flexibility { none, soft, solid, rigid };

    Kind kind = Kind::impact;
    Weight weight = Weight::medium;
    Flexibility flexibility = Flexibility::none;
    double intensity = 1.0;

    static SensoryFeedback impact(Weight weight, double intensity) { return {Kind::impact, weight, Flexibility::none, intensity}; }
    static SensoryFeedback rigidImpact(double intensity) {
        return {Kind::impact, Weight::medium, Flexibility::rigid, intensity};
    }
    static SensoryFeedback selection() { return {Kind::selection}; }
    static SensoryFeedback success() { return {Kind::success}; }

    bool operator==(const SensoryFeedback&) const = default;
};

std::string describe(const SensoryFeedback& feedback);

// Where the surface and the workspace send their sensory feedback.
class FeedbackSink {
public:
    virtual ~FeedbackSink() = default;
    virtual void play(const SensoryFeedback& feedback) = 0;
};

// A counter that plays its feedback each time it moves, as the surface's trial-lift, invitation,
// drop-impact and success counters do.
class FeedbackCounter {
public:
    FeedbackCounter(FeedbackSink& sink, SensoryFeedback feedback) : sink_(sink), feedback_(feedback) {}

    void increment() {
        ++count_;
        sink_.play(feedback_);
    }
    int count() const { return count_; }

private:
    FeedbackSink& sink_;
    SensoryFeedback feedback_;
    int count_ = 0;
};

// The surface's four feedback counters: a try-out lift, the invitation threshold, a drop's impact and a
// success.
struct SurfaceFeedback {
    explicit SurfaceFeedback(FeedbackSink& sink)
        : trialLift(sink, SensoryFeedback::impact(SensoryFeedback::Weight::medium, 0.75)),
          invitationThreshold(sink, SensoryFeedback::selection()), dropImpact(sink, SensoryFeedback::rigidImpact(1.0)),
          success(sink, SensoryFeedback::success()) {}

    FeedbackCounter trialLift;
    FeedbackCounter invitationThreshold;
    FeedbackCounter dropImpact;
    FeedbackCounter success;
};

// The workspace's feedback for a new clipboard notice: none for a missing or failed one, the drop's
// rigid impact when the card was let go on the edge, else success.
std::optional<SensoryFeedback> clipboardNoticeFeedback(std::optional<bool> noticeSucceeded, bool cardReleased);

// Plays feedback as impacts of the haptics device (nothing on a device without haptics). The device's
// impacts have a weight but no intensity or flexibility: a rigid impact is its heavy one, and a
// selection and a success its light one.
class HapticFeedbackSink final : public FeedbackSink {
public:
    explicit HapticFeedbackSink(haptics::HapticDevice& device) : device_(device) {}
    void play(const SensoryFeedback& feedback) override;

private:
    haptics::HapticDevice& device_;
    std::map<haptics::ImpactFeedback::Style, std::unique_ptr<haptics::ImpactFeedback>> impacts_;
};

} // namespace tavrin::surface
