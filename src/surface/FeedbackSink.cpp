/*
 * Describes feedback as text, chooses the feedback for a clipboard notice and plays feedback on
 * the haptics device. Playing reduces each request to a light, medium or heavy style and keeps one
 * impact object per style, made when that style is first needed.
 */
#include "surface/FeedbackSink.h"

#include <cstdio>

namespace tavrin::surface {

std::string describe(const SensoryFeedback& feedback) {
    switch (feedback.kind) {
    case SensoryFeedback::Kind::selection:
        return "selection";
    case SensoryFeedback::Kind::success:
        return "success";
    case SensoryFeedback::Kind::impact:
        break;
    }
    static constexpr const char* weights[] = {"light", "medium", "heavy"};
    static constexpr const char* flexibilities[] = {"", " soft", " solid", " rigid"};
    char text[64];
    // Both tables follow the order of their enums and must change with them. Each flexibility
    // brings its own leading space, so a rigid impact reads "impact medium rigid 1.00" and one
    // without flexibility has no double space.
    std::snprintf(text, sizeof text, "impact %s%s %.2f", weights[static_cast<int>(feedback.weight)],
                  flexibilities[static_cast<int>(feedback.flexibility)], feedback.intensity);
    return text;
}

std::optional<SensoryFeedback> clipboardNoticeFeedback(std::optional<bool> noticeSucceeded, bool cardReleased) {
    if (!noticeSucceeded.value_or(false)) {
        return std::nullopt;
    }
    return cardReleased ? SensoryFeedback::rigidImpact(1.0) : SensoryFeedback::success();
}

void HapticFeedbackSink::play(const SensoryFeedback& feedback) {
    if (!device_.supportsHaptics()) {
        return;
    }
    using Style = haptics::ImpactFeedback::Style;
    Style style = Style::light;
    if (feedback.kind == SensoryFeedback::Kind::impact) {
        // Rigid is tested before weight because rigidImpact carries a medium weight and would
        // otherwise play as medium.
        style = feedback.flexibility == SensoryFeedback::Flexibility::rigid ? Style::heavy
                : feedback.weight == SensoryFeedback::Weight::light         ? Style::light
                : feedback.weight == SensoryFeedback::Weight::medium        ? Style::medium
                                                                            : Style::heavy;
    }
    auto& impact = impacts_[style];
    if (!impact) {
        impact = device_.makeImpactFeedback(style);
    }
    impact->impactOccurred();
}

} // namespace tavrin::surface
