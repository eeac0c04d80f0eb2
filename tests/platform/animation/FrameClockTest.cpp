/*
 * Runs a frame clock on a manual scheduler and checks when its subscribers are called. A
 * subscriber starts asleep; wake() asks for frames, and the callback's return value says whether
 * it wants another. Subscribers share one cadence, within which each has its own minimum interval.
 * When the last one is done, or the clock is suspended, nothing stays scheduled.
 */
#include "platform/animation/AnimatedValue.h"
#include "platform/animation/FrameClock.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace tavrin::animation {
namespace {

// A subscriber that records its frame times and animates until a given time.
struct Recorder {
    double animatesUntil = 0;
    std::vector<double> frames;
    // The callback captures this, so a Recorder must stay where it was built. Being declared last,
    // the subscription is destroyed first, while the frames it writes to still exist.
    FrameClock::Subscription subscription;

    Recorder(FrameClock& clock, double interval) {
        subscription = clock.subscribe(interval, [this](double now) {
            frames.push_back(now);
            // The comparison is strict and the frame is recorded before it, so a run ends with one
            // frame at or after the deadline: for 45 ms, 33.333 asks for another and 50 is the
            // last.
            return now < animatesUntil;
        });
    }
    void animateUntil(double time) {
        animatesUntil = time;
        subscription.wake();
    }
    // Frame times relative to `start`, in milliseconds rounded to microseconds.
    std::vector<double> framesSince(double start) const {
        std::vector<double> relative;
        for (double frame : frames) {
            // Rounding to whole microseconds makes exact comparison possible: 1/60 s is 16666.67
            // microseconds, rounds to 16667 and becomes 16.667 ms.
            relative.push_back(std::round((frame - start) * 1e6) / 1e3);
        }
        return relative;
    }
};

TEST(FrameClock, TicksAtTheMinimumIntervalAndPausesWhenNothingAnimates) {
    ManualScheduler scheduler;
    FrameClock clock(scheduler);
    Recorder model(clock, FrameClock::kSixtyHertz);
    const double start = scheduler.now();
    EXPECT_FALSE(clock.isRunning()) << "a subscriber starts asleep";

    model.animateUntil(start + 0.045);
    scheduler.advance(1.0);
    EXPECT_EQ(model.framesSince(start), (std::vector<double>{0, 16.667, 33.333, 50}))
        << "the first frame comes at once, the last one shows the end";
    EXPECT_FALSE(clock.isRunning());
    EXPECT_EQ(scheduler.pendingCount(), 0u) << "an idle window has nothing scheduled";

    const double later = scheduler.now();
    model.frames.clear();
    model.animateUntil(later + 0.01);
    scheduler.advance(0.1);
    EXPECT_EQ(model.framesSince(later).front(), 0) << "after a pause the cadence restarts at once";
}

TEST(FrameClock, EachSubscriberGetsItsOwnMinimumInterval) {
    ManualScheduler scheduler;
    FrameClock clock(scheduler);
    Recorder light(clock, FrameClock::kSixtyHertz);
    Recorder motion(clock, FrameClock::kThirtyHertz);
    const double start = scheduler.now();
    light.animateUntil(start + 0.09);
    motion.animateUntil(start + 0.09);
    scheduler.advance(1.0);
    // The frames are at 0, 16.667, 33.333, 50, 66.667, 83.333 and 100 ms; 83.333 is still before
    // the deadline of 90.
    EXPECT_EQ(light.frames.size(), 7u);
    EXPECT_EQ(motion.framesSince(start), (std::vector<double>{0, 33.333, 66.667, 100}));
}

TEST(FrameClock, NoMinimumIntervalMeansEveryDisplayFrame) {
    ManualScheduler scheduler;
    FrameClock clock(scheduler);
    Recorder everyFrame(clock, 0);
    const double start = scheduler.now();
    everyFrame.animateUntil(start + 0.04);
    scheduler.advance(1.0);
    EXPECT_EQ(everyFrame.framesSince(start), (std::vector<double>{0, 16.667, 33.333, 50}));
}

TEST(FrameClock, WakingWhileRunningKeepsTheCadence) {
    ManualScheduler scheduler;
    FrameClock clock(scheduler);
    Recorder first(clock, FrameClock::kSixtyHertz);
    const double start = scheduler.now();
    first.animateUntil(start + 0.04);
    scheduler.advance(0.005);
    // A second wake 5 ms into the run must neither add a frame there nor move the next one away
    // from 16.667 ms.
    first.animateUntil(start + 0.04);
    scheduler.advance(1.0);
    EXPECT_EQ(first.framesSince(start), (std::vector<double>{0, 16.667, 33.333, 50}));
}

// A model that starts moving between two frames of another (the grid scrolled by the wheel while the
// badge's orbit turns) waits for the window's next frame: the window never draws faster than it shows.
TEST(FrameClock, ASubscriberWokenBetweenFramesWaitsForTheWindowsNextFrame) {
    ManualScheduler scheduler;
    FrameClock clock(scheduler);
    Recorder orbit(clock, FrameClock::kSixtyHertz);
    Recorder scroll(clock, 0);
    const double start = scheduler.now();
    orbit.animateUntil(start + 10);
    scheduler.advance(0.025);
    // 43 ms is no multiple of the 16.667 ms frame, so the wakes at 25, 68, 111, 154, 197 and 240
    // ms fall at different points between two frames.
    for (int notch = 0; notch < 6; ++notch) {
        scroll.animateUntil(scheduler.now() + 0.02);
        scheduler.advance(0.043);
    }
    std::vector<double> frames = orbit.framesSince(start);
    const std::vector<double> scrolled = scroll.framesSince(start);
    ASSERT_GT(scrolled.size(), 6u);
    frames.insert(frames.end(), scrolled.begin(), scrolled.end());
    std::sort(frames.begin(), frames.end());
    // Frames drawn for both subscribers have equal times and merge into one. A frame made for the
    // scroll alone would remain, leaving a gap under 16.6 ms and a list longer than the orbit's.
    frames.erase(std::unique(frames.begin(), frames.end()), frames.end());
    for (std::size_t i = 1; i < frames.size(); ++i) {
        EXPECT_GE(frames[i] - frames[i - 1], 16.6) << "a frame at " << frames[i] << " ms";
    }
    EXPECT_EQ(frames.size(), orbit.frames.size()) << "every scrolled frame is one of the orbit's";
}

TEST(FrameClock, ASubscriberPutToSleepGetsNoFurtherFrame) {
    ManualScheduler scheduler;
    FrameClock clock(scheduler);
    Recorder stopping(clock, FrameClock::kSixtyHertz);
    Recorder other(clock, FrameClock::kThirtyHertz);
    const double start = scheduler.now();
    stopping.animateUntil(start + 10);
    scheduler.advance(0.02);
    stopping.subscription.sleep();
    EXPECT_FALSE(clock.isRunning()) << "nothing else animates";
    scheduler.advance(1);
    EXPECT_EQ(stopping.framesSince(start), (std::vector<double>{0, 16.667}));

    other.animateUntil(scheduler.now() + 10);
    stopping.animateUntil(scheduler.now() + 10);
    scheduler.advance(0.05);
    stopping.subscription.sleep();
    const std::size_t slept = stopping.frames.size();
    scheduler.advance(0.2);
    EXPECT_EQ(stopping.frames.size(), slept) << "the other subscriber's frames are not its own";
    // At 30 Hz the other subscriber has frames from 0 to 233.333 ms in the 0.25 s since it was
    // woken, eight in all.
    EXPECT_GT(other.frames.size(), 6u);
}

TEST(FrameClock, SuspendedClockSchedulesNothingAndResumesAnimatingSubscribers) {
    ManualScheduler scheduler;
    FrameClock clock(scheduler);
    Recorder model(clock, FrameClock::kSixtyHertz);
    const double start = scheduler.now();
    model.animateUntil(start + 10);
    scheduler.advance(0.02);
    clock.setSuspended(true);
    const std::size_t framesBefore = model.frames.size();
    scheduler.advance(5);
    EXPECT_EQ(model.frames.size(), framesBefore);
    EXPECT_EQ(scheduler.pendingCount(), 0u);
    clock.setSuspended(false);
    // The 300 or so frames missed in 5 s are not made up for: a single one comes, as soon as the
    // scheduler gets its turn.
    scheduler.runDue();
    EXPECT_EQ(model.frames.size(), framesBefore + 1) << "resumed at once";
}

TEST(FrameClock, SubscriberMayUnsubscribeAnotherDuringAFrame) {
    ManualScheduler scheduler;
    FrameClock clock(scheduler);
    auto second = std::make_unique<Recorder>(clock, FrameClock::kSixtyHertz);
    int firstFrames = 0;
    auto first = clock.subscribe(FrameClock::kSixtyHertz, [&](double) {
        ++firstFrames;
        // Destroys the other Recorder, subscription included, while the clock is handing out a
        // frame. It had asked for a further second of frames, so its removal is what lets the
        // clock stop.
        second.reset();
        return false;
    });
    second->animateUntil(scheduler.now() + 1);
    first.wake();
    scheduler.advance(0.1);
    EXPECT_EQ(firstFrames, 1);
    EXPECT_EQ(scheduler.pendingCount(), 0u);
}

// A model as the screens have them: an animated value that wakes the clock when it changes.
TEST(FrameClock, DrivesASpringToRestAndStops) {
    ManualScheduler scheduler;
    FrameClock clock(scheduler);
    AnimatedValue offset(scheduler, 0);
    std::vector<double> drawn;
    auto frames = clock.subscribe(FrameClock::kSixtyHertz, [&](double now) {
        drawn.push_back(offset.value(now));
        return offset.isAnimating(now);
    });
    offset.set(1, Animation::spring(0.33, 0.84));
    frames.wake();
    scheduler.advance(3);
    ASSERT_GT(drawn.size(), 10u);
    EXPECT_EQ(drawn.front(), 0);
    EXPECT_EQ(drawn.back(), 1) << "the last frame shows the value at rest";
    // One frame at the start, then one per sixtieth up to the first at or after the end: 0.41 s
    // would give ceil(24.6) + 1 = 26. Taking off 1e-6 keeps rounding from adding a frame when the
    // end falls right on one.
    const double expectedFrames = std::ceil((offset.endsAt() - (scheduler.now() - 3)) * 60 - 1e-6) + 1;
    EXPECT_EQ(static_cast<double>(drawn.size()), expectedFrames);
    EXPECT_EQ(scheduler.pendingCount(), 0u);
}

} // namespace
} // namespace tavrin::animation
