/*
 * Runs the haptics driver against a recording device and a hand-moved clock, and reads the
 * recorded lines to see what was played. Asking for the running engine, or updating, sets off the
 * making of an engine on another thread; the event loop brings it back, and the test then finishes
 * its start. Only after that can updates play anything, so most tests make the engine ready first.
 * From there they feed updates at a fixed step and check tick spacing, zone clicks, the buzz and
 * recovery from errors.
 */
#include "surface/TavrinHaptics.h"

#include "support/TestFolder.h"
#include "platform/haptics/NoHapticDevice.h"
#include "platform/haptics/RecordingHapticDevice.h"
#include "platform/runtime/MainThread.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

namespace tavrin::surface {
namespace {

using haptics::RecordingHapticDevice;
using Step = RecordingHapticDevice::Step;
using test::runEventLoopUntil;

int countContaining(const std::vector<std::string>& lines, const std::string& part) {
    // Counts lines, not occurrences, and matches any part of a line, so the searched text must be
    // specific enough not to hit other calls.
    return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
        return line.find(part) != std::string::npos;
    }));
}

bool containsLine(const std::vector<std::string>& lines, const std::string& part) { return countContaining(lines, part) > 0; }

class TavrinHapticsTest : public ::testing::Test {
protected:
    // An engine made off the main thread, handed back, and started.
    void makeEngineReady() {
        // This call does more than check: with no engine there yet, it also starts making one.
        ASSERT_EQ(haptics.runningEngine(), nullptr) << "no engine yet";
        ASSERT_TRUE(runEventLoopUntil([&] { return device.waitingEngineStarts() == 1; }));
        // A failed assertion here returns from this helper only; the calling test carries on.
        ASSERT_TRUE(device.finishEngineStart());
        ASSERT_NE(haptics.runningEngine(), nullptr);
        // Drops the set-up lines, so later counts cover just what the test itself causes.
        device.clearCalls();
    }

    // Feeds updates every `step` seconds for `seconds`, and gives the media times of the ticks played.
    std::vector<double> feed(double seconds, double step, float pull, bool inside, std::optional<float> proximity,
                             float gain = 1) {
        std::vector<double> ticks;
        // The small margin keeps rounding in the summed steps from adding an extra update: 0.2 s
        // in steps of 0.01 s should give 20.
        for (double elapsed = 0; elapsed < seconds - 1e-9; elapsed += step) {
            // Remembers the length of the log, so that only lines added by this one update are
            // examined.
            const std::size_t before = device.calls().size();
            haptics.update(pull, gain, inside, 1.0, proximity, clock.mediaTime());
            const auto calls = device.calls();
            const std::vector<std::string> fresh(calls.begin() + static_cast<long>(before), calls.end());
            const bool started = std::any_of(fresh.begin(), fresh.end(), [](const std::string& line) {
                return line.ends_with(": start at 0");
            });
            // A start together with the 1/1 transient is the click for crossing the zone, not a
            // tick, and is left out of the times.
            if (started && !containsLine(fresh, "(transient 1/1")) {
                ticks.push_back(clock.mediaTime());
            }
            // Moves on after the update, so a tick carries the time of its own update and the
            // clock ends one full run later.
            clock.advance(step);
        }
        return ticks;
    }

    ManualClock clock{100.0};
    RecordingHapticDevice device;
    // Declared after the clock and the device it refers to, so it is built after them and
    // destroyed before them. Patterns go through the device too, which records them and can make
    // one fail.
    TavrinHaptics haptics{device, clock, [this](std::vector<haptics::HapticEvent> events) {
                              return device.makePattern(std::move(events));
                          }};
};

TEST(TavrinHapticsWithoutHardware, RunsCleanlyWithoutAnEngine) {
    ManualClock clock;
    haptics::NoHapticDevice device;
    TavrinHaptics haptics(device, clock);
    EXPECT_FALSE(haptics.supportsHaptics());
    for (int frame = 0; frame < 10; ++frame) {
        // Frames 6 to 9 are inside the zone, so both the outside and the crossing paths run
        // without an engine.
        haptics.update(0.9F, 1, frame > 5, 1.0, std::nullopt, clock.mediaTime());
        clock.advance(1.0 / 60);
    }
    haptics.stop();
    QCoreApplication::processEvents();
    EXPECT_EQ(haptics.engineGeneration(), 0);
    haptics.liftImpact().prepare();
    haptics.liftImpact().impactOccurred();

    // This device could record an engine being made but reports no support, which shows that the
    // driver doesn't even ask for one.
    RecordingHapticDevice unsupported(false);
    TavrinHaptics silent(unsupported, clock);
    silent.update(0.9F, 1, true, 1.0, std::nullopt, clock.mediaTime());
    QCoreApplication::processEvents();
    EXPECT_FALSE(containsLine(unsupported.calls(), "make engine"));
}

TEST_F(TavrinHapticsTest, TickRatesAndStrengthsFollowTheDrive) {
    const struct {
        const char* what;
        float pull;
        std::optional<float> proximity;
        double interval;
        const char* intensity;
    } cases[] = {
        {"file mode, far", 0, 0.0F, 0.7, "transient 0.25/0.58"},
        {"file mode, near", 0, 1.0F, 0.06, "transient 0.5/0.58"},
        {"pull at the drop zone but outside it", 0.8F, std::nullopt, 0.06, "transient 0.65/0.58"},
    };
    makeEngineReady();
    for (const auto& c : cases) {
        // Resets the cadence, so no case inherits the phase of the one before.
        haptics.stop();
        const auto ticks = feed(3.0, 0.005, c.pull, false, c.proximity);
        // Without three ticks the loop below would compare nothing and pass. At 0.7 s apart they
        // come at about 0.315, 1.015, 1.715 and 2.415 s, so 3 s is enough.
        ASSERT_GE(ticks.size(), 3U) << c.what;
        for (std::size_t i = 2; i < ticks.size(); ++i) {
            // A tick can fall only on an update, so its time may be off by one 5 ms step; the rest
            // of the tolerance covers rounding.
            EXPECT_NEAR(ticks[i] - ticks[i - 1], c.interval, 0.0051) << c.what;
        }
        EXPECT_TRUE(containsLine(device.calls(), c.intensity)) << c.what;
    }
}

TEST_F(TavrinHapticsTest, AfterAResetTheFirstFileTickComesAfter0315Seconds) {
    makeEngineReady();
    const double start = clock.mediaTime();
    // The phase starts at 0.55, which leaves 0.45 × 0.7 = 0.315 s to the first tick. The second
    // comes at 1.015 s and a third would need 1.715 s, so 1.2 s gives exactly two.
    const auto ticks = feed(1.2, 0.005, 0, false, 0.0F);
    ASSERT_EQ(ticks.size(), 2U);
    EXPECT_NEAR(ticks[0] - start, 0.315, 0.0051);
    EXPECT_NEAR(ticks[1] - ticks[0], 0.7, 0.0051);
}

TEST_F(TavrinHapticsTest, TheFirstUpdateOnlyArmsAndGapsCountAsFiftyMilliseconds) {
    makeEngineReady();
    haptics.update(0.9F, 1, false, 7.0, std::nullopt, clock.mediaTime());
    // The first update has no earlier one to measure from, so the phase stays at its starting
    // value.
    EXPECT_EQ(haptics.cadence().clickPhase, 0.55);
    clock.advance(2.0);
    // Counted in full, the 2 s gap would add 2 / 0.7, nearly three ticks' worth. Held to 0.05 s,
    // it moves the phase only from 0.55 to about 0.62.
    haptics.update(0.06F, 1, false, 7.0, 0.0F, clock.mediaTime());
    EXPECT_NEAR(haptics.cadence().clickPhase, 0.55 + 0.05 / 0.7, 1e-9);
    // A pull of 0.06 never ticks.
    EXPECT_TRUE(feed(3.0, 0.01, 0.06F, false, std::nullopt).empty());
}

TEST_F(TavrinHapticsTest, EnteringAndLeavingTheZoneClickAndBlendTheBuzz) {
    makeEngineReady();
    feed(0.5, 0.01, 0.7F, false, std::nullopt, 0.8F);
    device.clearCalls();
    haptics.update(0.8F, 0.8F, true, 1.0, std::nullopt, clock.mediaTime());
    auto calls = device.calls();
    EXPECT_EQ(countContaining(calls, "transient 1/1"), 1) << "one drop click on entering";
    EXPECT_EQ(countContaining(calls, "0.58"), 0) << "the crossing replaces the tick";
    // Crossing sets the phase to 0.35 rather than 0, so the wait for the next tick is a little
    // shorter than a full interval.
    EXPECT_EQ(haptics.cadence().clickPhase, 0.35);

    feed(0.2, 0.01, 0.8F, true, std::nullopt, 0.8F);
    EXPECT_FLOAT_EQ(haptics.cadence().buzzBlend, 1.0F);
    calls = device.calls();
    // Here 0.8 × 0.5 = 0.4.
    EXPECT_TRUE(containsLine(calls, "intensity 0.4 at")) << "gain × 0.5 once faded in";
    EXPECT_EQ(countContaining(calls, "advanced player"), 1) << "one looping buzz player";
    EXPECT_TRUE(containsLine(calls, "loop end 1.2"));

    device.clearCalls();
    const auto ticks = feed(0.5, 0.01, 0.7F, false, std::nullopt, 0.8F);
    calls = device.calls();
    EXPECT_EQ(countContaining(calls, "transient 1/1"), 1) << "one drop click on leaving";
    EXPECT_TRUE(containsLine(calls, ": mute")) << "the buzz stops once faded out";
    ASSERT_FALSE(ticks.empty());
    // The feed lasted 0.5 s, so taking that from the clock gives the moment of leaving the zone.
    EXPECT_GT(ticks.front() - (clock.mediaTime() - 0.5), 0.09 - 1e-9) << "ticks resume after the fade";
}

TEST_F(TavrinHapticsTest, BuzzIntensitiesAreSentInHundredths) {
    makeEngineReady();
    feed(0.2, 0.01, 0.9F, true, std::nullopt, 0.708F); // 35.4 hundredths
    device.clearCalls();
    // Half of 0.698 is 0.349, which rounds to 0.35 just as 0.354 did, so nothing is sent. Cutting
    // off instead of rounding would give 0.34 and a needless change.
    feed(0.2, 0.01, 0.9F, true, std::nullopt, 0.698F); // 34.9 hundredths: the same 0.35
    EXPECT_EQ(countContaining(device.calls(), "intensity"), 0);
    // Two updates at 0.3 send the new intensity once, as the second finds it unchanged.
    feed(0.02, 0.01, 0.9F, true, std::nullopt, 0.6F);
    EXPECT_EQ(countContaining(device.calls(), "intensity 0.3 at 0"), 1);
}

TEST_F(TavrinHapticsTest, NoGestureOrNoGainIsAStop) {
    makeEngineReady();
    feed(0.3, 0.01, 0.9F, true, std::nullopt);
    // A gain of 0 stops everything although the gesture is still on and inside the zone.
    haptics.update(0.9F, 0, true, 1.0, std::nullopt, clock.mediaTime());
    EXPECT_TRUE(containsLine(device.calls(), ": stop at 0"));
    EXPECT_EQ(haptics.cadence(), HapticCadence{});
    // Starts the buzz again, so the second way to stop, an update without a gesture, also has
    // something to end.
    feed(0.3, 0.01, 0.9F, true, std::nullopt);
    device.clearCalls();
    haptics.update(0.9F, 1, true, std::nullopt, std::nullopt, clock.mediaTime());
    EXPECT_TRUE(containsLine(device.calls(), ": stop at 0"));
    EXPECT_EQ(haptics.cadence(), HapticCadence{});
}

TEST_F(TavrinHapticsTest, AnErrorDropsTheEngineForAQuarterSecond) {
    makeEngineReady();
    device.failNext(Step::startPlayer);
    const int generation = haptics.engineGeneration();
    // At full proximity ticks are 0.06 s apart, so the failing start comes within a few frames.
    // The limit of 100 ends the loop if no error is noticed.
    for (int frame = 0; frame < 100 && haptics.engineGeneration() == generation; ++frame) {
        haptics.update(0, 1, false, 1.0, 1.0F, clock.mediaTime());
        clock.advance(0.01);
    }
    EXPECT_EQ(haptics.engineGeneration(), generation + 1);
    EXPECT_EQ(haptics.runningEngine(), nullptr);
    EXPECT_TRUE(containsLine(device.calls(), "engine 1: stop"));
    // Works back from the retry time because the loop has already moved the clock 0.01 s past the
    // failing update.
    const double failedAt = haptics.retryAfter() - TavrinHaptics::kRetryDelay;
    clock.setNow(failedAt + 0.2499);
    EXPECT_EQ(haptics.runningEngine(), nullptr);
    QCoreApplication::processEvents();
    EXPECT_FALSE(containsLine(device.calls(), "make engine 2"));
    // The retry is allowed at exactly 0.25 s, not only after it.
    clock.setNow(failedAt + 0.25);
    makeEngineReady();
}

TEST_F(TavrinHapticsTest, ACompletionOfADiscardedEngineIsIgnored) {
    EXPECT_EQ(haptics.runningEngine(), nullptr);
    ASSERT_TRUE(runEventLoopUntil([&] { return device.waitingEngineStarts() == 1; }));
    // The reset arrives while engine 1 is still waiting for its start to finish, so that
    // completion will come too late.
    device.resetEngineBySystem(1);
    EXPECT_EQ(haptics.runningEngine(), nullptr); // discards engine 1 and prepares engine 2
    ASSERT_TRUE(runEventLoopUntil([&] { return device.waitingEngineStarts() == 2; }));
    // Starts finish in the order they were asked for. The late one must not make engine 2 look as
    // if it were running.
    ASSERT_TRUE(device.finishEngineStart()); // engine 1's start
    EXPECT_EQ(haptics.runningEngine(), nullptr);
    ASSERT_TRUE(device.finishEngineStart()); // engine 2's
    EXPECT_NE(haptics.runningEngine(), nullptr);
}

TEST_F(TavrinHapticsTest, AFailedPatternLeavesItsFeatureSilent) {
    makeEngineReady();
    device.failNext(Step::makePattern); // the drop click's
    // This feed begins inside the zone, so the drop click's pattern is the first to be made and
    // takes the failure.
    feed(0.2, 0.01, 0.9F, true, std::nullopt);
    feed(0.3, 0.01, 0.5F, false, std::nullopt);
    feed(0.1, 0.01, 0.9F, true, std::nullopt);
    const auto calls = device.calls();
    EXPECT_EQ(countContaining(calls, "transient 1/1"), 0);
    // Three crossings ask for the drop click's pattern only once: after a failure it isn't tried
    // again. The failed attempt counts among the three.
    EXPECT_EQ(countContaining(calls, "make pattern"), 3) << "drop click once, buzz once, one tick";
    // At full gain the buzz reaches 1 × 0.5, so the failed click hasn't silenced it.
    EXPECT_TRUE(containsLine(calls, "intensity 0.5"));
}

// Notes on which thread the engine is made.
class ThreadNotingDevice final : public haptics::HapticDevice {
public:
    bool supportsHaptics() const override { return true; }
    haptics::HapticResult<std::shared_ptr<haptics::HapticEngine>> makeEngine() override {
        // Written on the thread that makes the engine and read by the test on the main one, hence
        // the atomic.
        madeOnMainThread = onMainThread();
        return inner.makeEngine();
    }
    std::unique_ptr<haptics::ImpactFeedback> makeImpactFeedback(haptics::ImpactFeedback::Style style) override {
        return inner.makeImpactFeedback(style);
    }

    RecordingHapticDevice inner;
    // Starts true, so an engine never made fails the check as one made on the main thread does. A plain
    // bool: an atomic optional needs libatomic under clang.
    std::atomic<bool> madeOnMainThread{true};
};

TEST(TavrinHapticsEngine, IsMadeOffTheMainThreadAndHandedBackToIt) {
    ManualClock clock;
    ThreadNotingDevice device;
    TavrinHaptics haptics(device, clock);
    EXPECT_EQ(haptics.runningEngine(), nullptr);
    // Once a start is waiting on the inner device the engine has been made, so the flag below
    // holds its final value.
    ASSERT_TRUE(runEventLoopUntil([&] { return device.inner.waitingEngineStarts() == 1; }));
    EXPECT_EQ(device.madeOnMainThread.load(), false);
    ASSERT_TRUE(device.inner.finishEngineStart());
    EXPECT_NE(haptics.runningEngine(), nullptr);
}

TEST(TavrinHapticsLifetime, AnEngineMadeAfterItsDriverIsGoneIsDropped) {
    ManualClock clock;
    RecordingHapticDevice device;
    {
        TavrinHaptics haptics(device, clock);
        // Sets off the making of an engine, and the driver is destroyed right after, before the
        // event loop could hand the result back.
        EXPECT_EQ(haptics.runningEngine(), nullptr);
    }
    // Delivers any hand-back already posted. With its driver gone the engine is dropped, so no
    // start is ever asked of the device.
    QCoreApplication::processEvents();
    EXPECT_EQ(device.waitingEngineStarts(), 0U);
}

} // namespace
} // namespace tavrin::surface
