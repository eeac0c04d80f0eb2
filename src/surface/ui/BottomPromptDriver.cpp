#include "surface/ui/BottomPromptDriver.h"

namespace tavrin::surface {

void BottomPromptDriver::setRequest(std::optional<BottomPromptRequest> request) {
    // Emplaced rather than assigned: g++ 12 takes the assignment of an engaged optional for a read of
    // an uninitialised one.
    if (request) {
        request_.emplace(std::move(*request));
    } else {
        request_.reset();
    }
}

std::optional<BurnPromptSample> BottomPromptDriver::place(const TavrinEffects& effects, double now) {
    const bool held = request_ && request_->held;
    BottomPromptState state = bottomPromptState(effects.frame, effects.bottomPromptReady, held, effects.isBurningItem);
    if (state.motion.progress != progress_.target()) {
        progress_.set(state.motion.progress, state.change);
    }
    if (!request_) {
        return std::nullopt;
    }
    state.motion.progress = progress_.value(now);
    const PromptText text{request_->title, request_->rect.size(), 5, request_->textStep, request_->scale};
    return state.motion.sample(request_->rect, text);
}

} // namespace tavrin::surface
