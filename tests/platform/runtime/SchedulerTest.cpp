/*
 * Checks the same scheduling rules on ManualScheduler, where time moves only when a test moves it,
 * and on QtScheduler, which needs the real event loop to turn. Both hand back a ScheduledWork
 * handle that owns the work: cancelling or dropping it stops the work, and release lets the work
 * go on without it. Tests therefore keep handles in named variables for as long as the work should
 * stay alive. Work is never run inside the call that schedules it.
 */
#include "platform/runtime/Scheduler.h"

#include "support/TestFolder.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace tavrin {
namespace {

TEST(ManualScheduler, RunsDueWorkInTimeOrderWithTiesInSchedulingOrder) {
    ManualScheduler scheduler;
    std::vector<std::string> ran;
    // Scheduled first but due last, so the result shows that due time decides the order, and
    // scheduling order only settles the tie at 1.0.
    auto late = scheduler.after(2.0, [&] { ran.push_back("late"); });
    auto first = scheduler.after(1.0, [&] { ran.push_back("first"); });
    auto second = scheduler.after(1.0, [&] { ran.push_back("second"); });

    scheduler.advance(0.999);
    EXPECT_TRUE(ran.empty());
    scheduler.advance(0.001);
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "second"}));
    scheduler.advance(5.0);
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "second", "late"}));
    EXPECT_EQ(scheduler.pendingCount(), 0u);
}

TEST(ManualScheduler, WorkScheduledByDueWorkRunsInTheSameAdvanceWhenDue) {
    ManualScheduler scheduler;
    std::vector<std::pair<std::string, double>> ran;
    // Declared outside the callback because a handle local to it would be dropped when it returns,
    // and that would cancel the work.
    ScheduledWork inner;
    ScheduledWork tooLate;
    auto outer = scheduler.after(1.0, [&] {
        ran.emplace_back("outer", scheduler.now());
        inner = scheduler.after(0.5, [&] { ran.emplace_back("inner", scheduler.now()); });
        tooLate = scheduler.after(5.0, [&] { ran.emplace_back("tooLate", scheduler.now()); });
    });

    const double start = scheduler.now();
    // One advance runs both: outer at 1.0, then inner at 1.0 + 0.5 = 1.5. While each runs, now()
    // gives its own due time, not the target of 2.0. tooLate is due at 6.0 and stays scheduled.
    scheduler.advance(2.0);
    ASSERT_EQ(ran.size(), 2u);
    EXPECT_EQ(ran[0], std::make_pair(std::string("outer"), start + 1.0));
    EXPECT_EQ(ran[1], std::make_pair(std::string("inner"), start + 1.5));
    EXPECT_TRUE(tooLate.isScheduled());
    EXPECT_EQ(scheduler.now(), start + 2.0);
}

TEST(ManualScheduler, TimeoutIsExactAtItsEdge) {
    ManualScheduler scheduler;
    const double start = scheduler.now();
    bool fired = false;
    auto timeout = scheduler.after(7.0, [&] { fired = true; });
    scheduler.advanceTo(start + 6.9);
    EXPECT_FALSE(fired);
    // Work is due as soon as the clock equals its deadline, not only once it has passed it.
    scheduler.advanceTo(start + 7.0);
    EXPECT_TRUE(fired);
    EXPECT_FALSE(timeout.isScheduled());
}

TEST(ManualScheduler, CancelAndDropBothStopWork) {
    ManualScheduler scheduler;
    int runs = 0;
    auto cancelled = scheduler.after(1.0, [&] { ++runs; });
    cancelled.cancel();
    {
        // The handle goes out of scope at the closing brace, which has to stop the work just as
        // cancel() does.
        auto dropped = scheduler.after(1.0, [&] { ++runs; });
    }
    auto released = scheduler.after(1.0, [&] { runs += 10; });
    released.release();
    // Only the released work is still pending. It adds 10 rather than 1, so the final total also
    // tells which of the three ran.
    EXPECT_EQ(scheduler.pendingCount(), 1u);
    scheduler.advance(2.0);
    EXPECT_EQ(runs, 10);
}

TEST(ManualScheduler, RepeatingWorkKeepsItsCadenceAndCanCancelItself) {
    ManualScheduler scheduler;
    const double start = scheduler.now();
    std::vector<double> times;
    // Declared before it is assigned so that the callback can capture it by reference and cancel
    // the repeat from inside its own run.
    ScheduledWork tick;
    tick = scheduler.every(1.0, [&] {
        times.push_back(scheduler.now() - start);
        if (times.size() == 3) {
            tick.cancel();
        }
    });
    scheduler.advance(10.0);
    EXPECT_EQ(times, (std::vector<double>{1.0, 2.0, 3.0}));
    EXPECT_EQ(scheduler.pendingCount(), 0u);
}

// A suspend moves the clock on while nothing runs: the repeats missed meanwhile make one run, and the
// cadence keeps its phase.
TEST(ManualScheduler, RepeatsMissedDuringASuspendRunOnce) {
    ManualScheduler scheduler;
    const double start = scheduler.now();
    std::vector<double> times;
    auto tick = scheduler.every(1.0, [&] { times.push_back(scheduler.now() - start); });
    scheduler.advance(0.5);
    // Moves the clock without running anything, from 0.5 to 61.5. runDue then makes a single run
    // for all the missed repeats, and the next comes at 62.0, on the original whole seconds, not
    // at 62.5.
    scheduler.manualClock().advance(61.0);
    scheduler.runDue();
    EXPECT_EQ(times, (std::vector<double>{61.5}));
    scheduler.advanceTo(start + 61.9);
    EXPECT_EQ(times.size(), 1u);
    scheduler.advanceTo(start + 63.0);
    EXPECT_EQ(times, (std::vector<double>{61.5, 62.0, 63.0}));
}

TEST(ManualScheduler, ZeroDelayWorkWaitsForTheSchedulerToTurn) {
    ManualScheduler scheduler;
    bool ran = false;
    auto work = scheduler.after(0.0, [&] { ran = true; });
    EXPECT_FALSE(ran);
    // Runs what is due at the present time without moving the clock.
    scheduler.runDue();
    EXPECT_TRUE(ran);
}

TEST(QtScheduler, RunsOnTheEventLoopAndHonoursCancel) {
    SystemClock clock;
    QtScheduler scheduler(clock);
    std::vector<int> ran;
    auto kept = scheduler.after(0.01, [&] { ran.push_back(1); });
    // Due earlier than the kept work, so a cancel that failed would put a 2 in the list.
    auto cancelled = scheduler.after(0.0, [&] { ran.push_back(2); });
    cancelled.cancel();
    int ticks = 0;
    ScheduledWork repeating;
    repeating = scheduler.every(0.005, [&] {
        if (++ticks == 3) {
            repeating.cancel();
        }
    });
    EXPECT_TRUE(ran.empty()) << "work must not run synchronously";
    EXPECT_TRUE(test::runEventLoopUntil([&] { return !ran.empty() && ticks == 3; }));
    // The condition is never true, so this just keeps the loop turning a while longer, giving
    // cancelled work or a fourth tick the chance to show up.
    test::runEventLoopUntil([] { return false; }, 0.05);
    EXPECT_EQ(ran, std::vector<int>{1});
    EXPECT_EQ(ticks, 3);
}

// The same on Qt timers, over a clock that jumps before the first run is due. Missed repeats run back
// to back within a few turns of the loop; the next real repeat is an interval away.
TEST(QtScheduler, RepeatsMissedDuringASuspendRunOnce) {
    ManualClock clock;
    QtScheduler scheduler(clock);
    int runs = 0;
    auto tick = scheduler.every(0.01, [&] { ++runs; });
    // The clock jumps a minute while the timer behind the repeat still waits in real time, so the
    // first run finds 60 / 0.01 = 6,000 intervals gone by.
    clock.advance(60.0);
    ASSERT_TRUE(test::runEventLoopUntil([&] { return runs > 0; }));
    test::runEventLoopUntil([] { return false; }, 0.03);
    // Each later run is armed further away, as the clock stands still; 6,000 would be missed repeats.
    EXPECT_LT(runs, 10);
}

TEST(Schedulers, ReleasedWorkStillRuns) {
    ManualScheduler manual;
    bool ranOnManual = false;
    // The handle is a temporary that dies at the end of this statement; without release() the work
    // would be cancelled right here.
    manual.after(0.5, [&] { ranOnManual = true; }).release();
    manual.advance(1.0);
    EXPECT_TRUE(ranOnManual);

    SystemClock clock;
    QtScheduler qt(clock);
    bool ranOnQt = false;
    qt.after(0.0, [&] { ranOnQt = true; }).release();
    EXPECT_TRUE(test::runEventLoopUntil([&] { return ranOnQt; }));
}

TEST(QtScheduler, HandleOutlivingTheSchedulerIsHarmless) {
    SystemClock clock;
    // Declared outside the block so that it outlives the scheduler. The work must not run
    // afterwards, and cancelling through the handle must still be harmless.
    ScheduledWork survivor;
    {
        QtScheduler scheduler(clock);
        survivor = scheduler.after(0.01, [] { FAIL() << "scheduler is gone"; });
    }
    test::runEventLoopUntil([] { return false; }, 0.05);
    survivor.cancel();
    EXPECT_FALSE(survivor.isScheduled());
}

} // namespace
} // namespace tavrin
