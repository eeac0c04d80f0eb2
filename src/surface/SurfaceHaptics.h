#pragma once

#include "surface/TavrinHaptics.h"

#include <optional>

namespace tavrin::surface {

// What a surface asks of its haptic driver; TavrinHaptics behind it in the application, a recorder in
// tests. Main thread only.
class SurfaceHaptics {
public:
    virtual ~SurfaceHaptics() = default;

    virtual bool supportsHaptics() const = 0;
    // The light impact of a lift.
    virtual void lift() = 0;
    // Wakes the lift impact and the engine, so the first feedback after a return is not late.
    virtual void warmUp() = 0;
    virtual void update(float pull, float gain, bool insideDropZone, std::optional<double> tracking,
                        std::optional<float> fileProximity, double at) = 0;
    virtual void stop() = 0;
};

// The surface's haptics on the application's driver, which must outlive it.
class DriverHaptics final : public SurfaceHaptics {
public:
    explicit DriverHaptics(TavrinHaptics& driver) : driver_(driver) {}

    bool supportsHaptics() const override { return driver_.supportsHaptics(); }
    void lift() override { driver_.liftImpact().impactOccurred(); }
    void warmUp() override {
        driver_.liftImpact().prepare();
        driver_.runningEngine();
    }
    void update(float pull, float gain, bool insideDropZone, std::optional<double> tracking,
                std::optional<float> fileProximity, double at) override {
        driver_.update(pull, gain, insideDropZone, tracking, fileProximity, at);
    }
    void stop() override { driver_.stop(); }

private:
    TavrinHaptics& driver_;
};

} // namespace tavrin::surface
