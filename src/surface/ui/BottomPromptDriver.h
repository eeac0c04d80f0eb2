#pragma once

#include "platform/animation/AnimatedValue.h"
#include "surface/BurnPrompt.h"
#include "surface/TavrinEffects.h"

#include <QRectF>
#include <QString>
#include <optional>

namespace tavrin::surface {

// The burn prompt a tab shows over the bottom target: where the tab laid its text out and whether an
// item is held there.
struct BottomPromptRequest {
    QString title;
    bool held = false;
    QRectF rect;        // the text's box with its padding, in window coordinates
    int textStep = 0;   // the environment's text size, in steps from the default
    double scale = 1;   // pixels per point

    bool operator==(const BottomPromptRequest&) const = default;
};

// Shows and hides the prompt as each tick's effects ask (a spring in, an ease out; a plain fade in
// place under reduced motion) and places it for the bottom light: none while it is fully hidden.
// Main thread only.
class BottomPromptDriver {
public:
    explicit BottomPromptDriver(Scheduler& scheduler) : progress_(scheduler) {}

    void setRequest(std::optional<BottomPromptRequest> request);
    const std::optional<BottomPromptRequest>& request() const { return request_; }

    // Follows one tick's effects at media time `now`.
    std::optional<BurnPromptSample> place(const TavrinEffects& effects, double now);
    bool isAnimating(double now) const { return progress_.isAnimating(now); }

private:
    animation::AnimatedValue progress_;
    std::optional<BottomPromptRequest> request_;
};

} // namespace tavrin::surface
