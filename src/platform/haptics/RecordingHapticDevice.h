#pragma once

#include "platform/haptics/HapticEngine.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace tavrin::haptics {

// A haptics device for tests: it records every call as one line, fails the steps it is told to, and
// holds engine starts until the test finishes them, so late and failed completions can be played out.
//
// Lines read like "make engine 1", "engine 1: start", "player 2: start at 0.012",
// "player 2: intensity 0.35 at 0", "impact heavy: occurred".
class RecordingHapticDevice final : public HapticDevice {
public:
    enum class Step { makeEngine, startEngine, makePattern, makePlayer, startPlayer, stopPlayer, sendParameter };

    explicit RecordingHapticDevice(bool supportsHaptics = true);
    ~RecordingHapticDevice() override;

    bool supportsHaptics() const override { return supportsHaptics_; }
    HapticResult<std::shared_ptr<HapticEngine>> makeEngine() override;
    std::unique_ptr<ImpactFeedback> makeImpactFeedback(ImpactFeedback::Style style) override;

    // A pattern through this device, so a test can make pattern building fail (Step::makePattern).
    HapticResult<HapticPattern> makePattern(std::vector<HapticEvent> events);

    std::vector<std::string> calls() const;
    void clearCalls();
    // The next call of `step` fails, once for each time this is called.
    void failNext(Step step);
    // Completes the oldest engine start still waiting (with `error` when given). False when none waits.
    bool finishEngineStart(std::optional<HapticError> error = std::nullopt);
    std::size_t waitingEngineStarts() const;
    // The system stops or resets engine `number` (1 for the first made): its handler runs, as it
    // would on a system thread.
    void stopEngineBySystem(int number);
    void resetEngineBySystem(int number);
    // The time every engine reports.
    void setEngineTime(double seconds);

    struct State;

private:
    bool supportsHaptics_;
    std::shared_ptr<State> state_;
};

} // namespace tavrin::haptics
