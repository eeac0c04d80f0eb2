/*
 * Stores the frame and prompt before signalling, so listeners read both new.
 */
#include "surface/ui/EffectFrameFeed.h"

namespace tavrin::surface {

void EffectFrameFeed::show(const EffectFrame& frame, std::optional<BurnPrompt> prompt) {
    frame_ = frame;
    prompt_ = std::move(prompt);
    Q_EMIT changed();
}

} // namespace tavrin::surface
