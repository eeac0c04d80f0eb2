/*
 * Answers an engine request with the notSupported error, but still hands out an impact object
 * whose calls do nothing, so callers need no null check.
 */
#include "platform/haptics/NoHapticDevice.h"

namespace tavrin::haptics {
namespace {

class SilentImpact final : public ImpactFeedback {
public:
    void prepare() override {}
    void impactOccurred() override {}
};

} // namespace

HapticResult<std::shared_ptr<HapticEngine>> NoHapticDevice::makeEngine() {
    return HapticError{HapticError::notSupported, QStringLiteral("Haptics are not available on this device.")};
}

std::unique_ptr<ImpactFeedback> NoHapticDevice::makeImpactFeedback(ImpactFeedback::Style) {
    return std::make_unique<SilentImpact>();
}

} // namespace tavrin::haptics
