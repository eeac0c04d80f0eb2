#pragma once

#include "platform/haptics/HapticEngine.h"

namespace tavrin::haptics {

// The desktop's haptics: there is no hardware. Reports no support, makes no engine, and its impact
// feedback does nothing.
class NoHapticDevice final : public HapticDevice {
public:
    bool supportsHaptics() const override { return false; }
    HapticResult<std::shared_ptr<HapticEngine>> makeEngine() override;
    std::unique_ptr<ImpactFeedback> makeImpactFeedback(ImpactFeedback::Style style) override;
};

} // namespace tavrin::haptics
