#pragma once

#include "platform/haptics/HapticEngine.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/Lifetime.h"
#include "platform/runtime/SerialExecutor.h"

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace tavrin::surface {

// Tick and buzz timing of the followed gesture. After a reset the first tick comes after 0.45 of an
// interval.
struct HapticCadence {
    std::optional<double> sampledAt;
    double clickPhase = 0.55;
    float buzzBlend = 0;

    bool operator==(const HapticCadence&) const = default;
};

// Turns the light's pull into touch: a soft buzz while something sits in the drop zone, a click on each
// entry and exit, and ticks that quicken as an item nears the zone. Every haptic failure is absorbed
// here: the engine is thrown away and not used again for 0.25 s. Main thread only.
class TavrinHaptics {
public:
    using PatternMaker = std::function<haptics::HapticResult<haptics::HapticPattern>(std::vector<haptics::HapticEvent>)>;

    static constexpr double kRetryDelay = 0.25;

    // `device` must outlive this object; the engine is made off the main thread. `makePattern` lets
    // tests fail pattern building; by default the checked builder.
    TavrinHaptics(haptics::HapticDevice& device, const Clock& clock, PatternMaker makePattern = {});
    ~TavrinHaptics();
    TavrinHaptics(const TavrinHaptics&) = delete;
    TavrinHaptics& operator=(const TavrinHaptics&) = delete;

    bool supportsHaptics() const { return supportsHaptics_; }

    // Once per frame. `tracking` names the gesture followed (none: nothing to follow); `fileProximity`
    // is given when a held file rather than a pull drives the ticks. `gain` is the run's visibility.
    void update(float pull, float gain, bool insideDropZone, std::optional<double> tracking,
                std::optional<float> fileProximity, double at);
    // Silences everything and forgets the gesture.
    void stop();
    // The heavy impact of a lift, made on first use.
    haptics::ImpactFeedback& liftImpact();
    // The ready engine, or none while one is prepared or a failure's wait is not over; starts
    // preparing one when needed.
    haptics::HapticEngine* runningEngine();

    const HapticCadence& cadence() const { return cadence_; }
    double retryAfter() const { return retryAfter_; }
    int engineGeneration() const { return engineGeneration_; }

private:
    struct Level {
        double buzz = 0; // in hundredths
        std::optional<float> tick;
    };
    Level advanceCadence(float pull, float gain, bool inside, std::optional<float> fileProximity, double dt);
    void fail();
    void discardEngine();
    void prepareEngine();
    void start(std::shared_ptr<haptics::HapticEngine> engine, int generation);
    std::optional<haptics::HapticError> playBuzz(float intensity, haptics::HapticEngine& engine);
    std::optional<haptics::HapticError> stopBuzz();
    std::optional<haptics::HapticError> playClick(float intensity, haptics::HapticEngine& engine);
    std::optional<haptics::HapticError> playDropClick(haptics::HapticEngine& engine);
    const std::optional<haptics::HapticPattern>& pattern(std::optional<std::optional<haptics::HapticPattern>>& slot,
                                                         std::vector<haptics::HapticEvent> events);

    haptics::HapticDevice& device_;
    const Clock& clock_;
    PatternMaker makePattern_;
    const bool supportsHaptics_;
    std::unique_ptr<haptics::ImpactFeedback> liftImpact_;
    std::shared_ptr<haptics::HapticEngine> engine_;
    bool engineReady_ = false;
    bool preparingEngine_ = false;
    int engineGeneration_ = 0;
    std::unique_ptr<haptics::HapticAdvancedPlayer> buzzPlayer_;
    std::map<int, std::unique_ptr<haptics::HapticPlayer>> clickPlayers_;
    // Set by the engine's stopped and reset handlers, on any thread; each engine has its own.
    std::shared_ptr<std::atomic<bool>> engineInvalidated_;
    double retryAfter_ = 0;
    float lastIntensity_ = 0;
    double buzzStartsAt_ = 0;
    std::optional<double> trackingOrigin_;
    bool wasInsideDropZone_ = false;
    HapticCadence cadence_;
    // Built on first use; an inner none means building failed and the feature stays silent.
    std::optional<std::optional<haptics::HapticPattern>> buzzPattern_;
    std::optional<std::optional<haptics::HapticPattern>> dropClickPattern_;
    Lifetime lifetime_;
    // Last, so it is joined first: a pending engine creation ends before the rest goes.
    std::unique_ptr<SerialExecutor> engineMaker_;
};

} // namespace tavrin::surface
