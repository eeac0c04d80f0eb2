#pragma once

#include "platform/coding/Result.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tavrin::haptics {

// A failure of the haptics hardware or its engine. Codes are the platform's where it has one.
struct HapticError {
    int code = 0;
    QString message;

    static constexpr int notSupported = -4809;
    static constexpr int invalidPattern = -4821;
};

template <class T> using HapticResult = coding::Result<T, HapticError>;

// One event of a pattern. A continuous event lasts `duration` seconds; a transient one is a single tap.
struct HapticEvent {
    enum class Kind { transient, continuous };

    Kind kind = Kind::transient;
    float intensity = 1.0F; // 0...1
    float sharpness = 0.5F; // 0...1
    double relativeTime = 0.0;
    double duration = 0.0;

    bool operator==(const HapticEvent&) const = default;
};

// A checked list of events; made only through `makePattern` so an invalid one never reaches an engine.
class HapticPattern {
public:
    const std::vector<HapticEvent>& events() const { return events_; }
    // When the last event ends.
    double duration() const;

    bool operator==(const HapticPattern&) const = default;

private:
    explicit HapticPattern(std::vector<HapticEvent> events) : events_(std::move(events)) {}
    friend HapticResult<HapticPattern> makePattern(std::vector<HapticEvent> events);

    std::vector<HapticEvent> events_;
};

// Fails for an empty list, intensities or sharpness outside 0...1, negative or non-finite times.
HapticResult<HapticPattern> makePattern(std::vector<HapticEvent> events);

// A pattern ready to play on one engine. Times are engine times (`HapticEngine::currentTime()`);
// 0 means at once.
class HapticPlayer {
public:
    virtual ~HapticPlayer() = default;
    virtual std::optional<HapticError> start(double atTime) = 0;
    virtual std::optional<HapticError> stop(double atTime) = 0;
};

// A player that can loop, be muted, and have its loudness scaled while it plays.
class HapticAdvancedPlayer : public HapticPlayer {
public:
    virtual void setLoopEnabled(bool enabled) = 0;
    virtual void setLoopEnd(double seconds) = 0;
    virtual void setMuted(bool muted) = 0;
    // Scales every event's intensity from `atTime` on (the intensity control parameter, 0...1).
    virtual std::optional<HapticError> sendIntensityControl(float value, double atTime) = 0;
};

// A running connection to the haptics hardware. Main thread only, except the two handlers.
class HapticEngine {
public:
    virtual ~HapticEngine() = default;

    virtual double currentTime() const = 0;
    virtual void setPlaysHapticsOnly(bool hapticsOnly) = 0;
    virtual void setAutoShutdownEnabled(bool enabled) = 0;
    // Run on any thread when the system stops or resets the engine; they must only set a flag.
    virtual void setStoppedHandler(std::function<void()> handler) = 0;
    virtual void setResetHandler(std::function<void()> handler) = 0;
    // Starts asynchronously; `completion` runs later on the main thread, with the error if it failed.
    virtual void start(std::function<void(std::optional<HapticError>)> completion) = 0;
    virtual void stop() = 0;
    virtual HapticResult<std::unique_ptr<HapticPlayer>> makePlayer(const HapticPattern& pattern) = 0;
    virtual HapticResult<std::unique_ptr<HapticAdvancedPlayer>>
    makeAdvancedPlayer(const HapticPattern& pattern) = 0;
};

// A single knock, as when an item is lifted. Works without an engine.
class ImpactFeedback {
public:
    enum class Style { light, medium, heavy };

    virtual ~ImpactFeedback() = default;
    // Wakes the hardware so that the next impact is felt without delay.
    virtual void prepare() = 0;
    virtual void impactOccurred() = 0;
};

// The haptics hardware of this device: what the surface's haptic driver is built on.
class HapticDevice {
public:
    virtual ~HapticDevice() = default;

    // Read once by the driver; when false it plays nothing.
    virtual bool supportsHaptics() const = 0;
    // May take a while: the driver calls it off the main thread. Safe on any thread.
    virtual HapticResult<std::shared_ptr<HapticEngine>> makeEngine() = 0;
    virtual std::unique_ptr<ImpactFeedback> makeImpactFeedback(ImpactFeedback::Style style) = 0;
};

} // namespace tavrin::haptics
