/*
 * Checks which haptic patterns are accepted, how a device without haptics behaves, and how the
 * recording device serves other tests. The recording device turns calls on itself, its engines and
 * its players into one ordered list of texts. It also leaves the test in control of what hardware
 * would decide: when an engine start completes, which step fails, what time the engine reports and
 * when the system stops or resets it.
 */
#include "platform/haptics/NoHapticDevice.h"
#include "platform/haptics/RecordingHapticDevice.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <limits>

namespace tavrin::haptics {
namespace {

using ::testing::ElementsAre;
using Kind = HapticEvent::Kind;

// Comparisons with a NaN are false, so a range check written as "below 0 or above 1" would let it
// pass; infinity likewise passes a check for negative durations alone.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

TEST(HapticPattern, RejectsEventsOutsideTheirRanges) {
    // The values are kind, intensity, sharpness, time and duration. Each row breaks one of them
    // and keeps the others in range, so the rejection has a single cause.
    const struct {
        const char* what;
        HapticEvent event;
    } invalid[] = {
        {"intensity above 1", {Kind::transient, 1.01F, 0.5F, 0.0, 0.0}},
        {"negative sharpness", {Kind::transient, 1.0F, -0.1F, 0.0, 0.0}},
        {"intensity not a number", {Kind::transient, static_cast<float>(nan), 0.5F, 0.0, 0.0}},
        {"negative time", {Kind::transient, 1.0F, 0.5F, -0.01, 0.0}},
        {"endless duration", {Kind::continuous, 1.0F, 0.5F, 0.0, infinity}},
    };
    for (const auto& test : invalid) {
        const auto pattern = makePattern({test.event});
        ASSERT_FALSE(pattern.ok()) << test.what;
        EXPECT_EQ(pattern.error().code, HapticError::invalidPattern) << test.what;
    }
    // A pattern without events is invalid too.
    EXPECT_FALSE(makePattern({}).ok());
}

TEST(HapticPattern, LastsUntilItsLastEventEnds) {
    const auto pattern = makePattern({{Kind::continuous, 1.0F, 0.22F, 0.0, 1.2}, {Kind::transient, 1.0F, 1.0F, 0.3, 0.0}});
    ASSERT_TRUE(pattern.ok());
    // The last event to end decides, not the last to start: the continuous one runs from 0 to 1.2,
    // while the transient at 0.3 has no length.
    EXPECT_DOUBLE_EQ(pattern->duration(), 1.2);
}

TEST(NoHapticDevice, HasNoHapticsAndItsImpactIsSilent) {
    NoHapticDevice device;
    EXPECT_FALSE(device.supportsHaptics());
    const auto engine = device.makeEngine();
    ASSERT_FALSE(engine.ok());
    EXPECT_EQ(engine.error().code, HapticError::notSupported);
    const auto impact = device.makeImpactFeedback(ImpactFeedback::Style::heavy);
    // Unlike the engine, which is refused with an error, impact feedback is a real object that
    // does nothing, so callers can use it without a null check.
    ASSERT_NE(impact, nullptr);
    impact->prepare();
    impact->impactOccurred();
}

TEST(RecordingHapticDevice, RecordsTheCallsAndHoldsEngineStartsUntilFinished) {
    RecordingHapticDevice device;
    auto engine = device.makeEngine();
    ASSERT_TRUE(engine.ok());
    std::vector<std::optional<HapticError>> completions;
    engine.value()->setPlaysHapticsOnly(true);
    engine.value()->start([&](std::optional<HapticError> error) { completions.push_back(error); });
    EXPECT_TRUE(completions.empty());
    // The start stays pending until this call runs its completion. With none pending, as in the
    // second call below, it returns false.
    ASSERT_TRUE(device.finishEngineStart());
    ASSERT_EQ(completions.size(), 1U);
    EXPECT_FALSE(completions.front().has_value());
    EXPECT_FALSE(device.finishEngineStart());

    device.setEngineTime(2.5);
    EXPECT_DOUBLE_EQ(engine.value()->currentTime(), 2.5);
    const auto buzz = device.makePattern({{Kind::continuous, 1.0F, 0.22F, 0.0, 1.2}});
    ASSERT_TRUE(buzz.ok());
    auto player = engine.value()->makeAdvancedPlayer(*buzz);
    ASSERT_TRUE(player.ok());
    player.value()->setLoopEnabled(true);
    // Errors come back as an optional, so an empty result means success.
    EXPECT_FALSE(player.value()->start(2.512).has_value());
    EXPECT_FALSE(player.value()->sendIntensityControl(0.35F, 0.0).has_value());
    device.makeImpactFeedback(ImpactFeedback::Style::heavy)->impactOccurred();

    // The match is exact and ordered. Finishing the start and setting or reading the engine time
    // leave no entry.
    EXPECT_THAT(device.calls(),
                ElementsAre("make engine 1", "engine 1: haptics only", "engine 1: start", "make pattern",
                            "engine 1: make advanced player 1 (continuous 1/0.22 at 0 for 1.2)",
                            "player 1: loop on", "player 1: start at 2.512", "player 1: intensity 0.35 at 0",
                            "impact heavy: occurred"));
}

TEST(RecordingHapticDevice, FailsEachInjectedStepOnceAndRunsTheSystemHandlers) {
    RecordingHapticDevice device;
    // An injected failure is used up by the next call of that step, so the same call succeeds when
    // repeated.
    device.failNext(RecordingHapticDevice::Step::makeEngine);
    EXPECT_FALSE(device.makeEngine().ok());
    auto engine = device.makeEngine();
    ASSERT_TRUE(engine.ok());

    device.failNext(RecordingHapticDevice::Step::startEngine);
    std::optional<HapticError> startError;
    engine.value()->start([&](std::optional<HapticError> error) { startError = error; });
    // A failing start is still a pending start: finishing returns true, and the error reaches the
    // completion.
    ASSERT_TRUE(device.finishEngineStart());
    EXPECT_TRUE(startError.has_value());

    const auto tick = makePattern({{Kind::transient, 0.65F, 0.58F, 0.0, 0.0}});
    ASSERT_TRUE(tick.ok());
    device.failNext(RecordingHapticDevice::Step::makePlayer);
    EXPECT_FALSE(engine.value()->makePlayer(*tick).ok());
    auto player = engine.value()->makePlayer(*tick);
    ASSERT_TRUE(player.ok());
    device.failNext(RecordingHapticDevice::Step::startPlayer);
    EXPECT_TRUE(player.value()->start(0.0).has_value());
    EXPECT_FALSE(player.value()->start(0.0).has_value());
    device.failNext(RecordingHapticDevice::Step::makePattern);
    EXPECT_FALSE(device.makePattern({{Kind::transient, 1.0F, 1.0F, 0.0, 0.0}}).ok());

    int stopped = 0;
    int reset = 0;
    engine.value()->setStoppedHandler([&] { ++stopped; });
    engine.value()->setResetHandler([&] { ++reset; });
    device.stopEngineBySystem(1); // a failed creation takes no number
    device.resetEngineBySystem(1);
    // There is no engine 2, so this must not reach the handlers of engine 1, and stopped stays at
    // 1.
    device.stopEngineBySystem(2);
    EXPECT_EQ(stopped, 1);
    EXPECT_EQ(reset, 1);
}

} // namespace
} // namespace tavrin::haptics
