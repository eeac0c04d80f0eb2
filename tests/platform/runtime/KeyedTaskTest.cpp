#include "platform/runtime/KeyedTask.h"

#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tavrin {
namespace {

// A model with a fade that a keyed task clears when it ends, as the screens do: the key is the fade's
// end time, the task sleeps until then and clears the fade only if it still ends then.
struct FadingModel {
    ManualScheduler scheduler;
    std::optional<double> fadeEnd;
    std::vector<std::string> log;
    KeyedTask<std::optional<double>> clearFade{scheduler, [this](std::optional<double> key, CancellationToken token) {
                                                   return run(key, std::move(token));
                                               }};

    Task<> run(std::optional<double> key, CancellationToken token) {
        log.push_back("start");
        const std::optional<double> end = fadeEnd;
        if (!end) {
            co_return;
        }
        try {
            const bool unchanged = co_await sleepUntilUnchanged(scheduler, *end, token, *end, [this] { return fadeEnd; });
            log.push_back(unchanged ? "cleared" : "changed");
            if (unchanged) {
                fadeEnd.reset();
            }
        } catch (const CancellationError&) {
            log.push_back("cancelled");
            throw;
        }
        (void)key;
    }

    void setFadeEnd(std::optional<double> end) {
        fadeEnd = end;
        clearFade.update(end);
    }
};

TEST(KeyedTask, StartsOnTheNextTurnAndActsWhenItsDeadlineComes) {
    FadingModel model;
    const double now = model.scheduler.now();
    model.setFadeEnd(now + 0.56);
    EXPECT_TRUE(model.log.empty()) << "not inside the call that showed the view";
    model.scheduler.runDue();
    EXPECT_EQ(model.log, std::vector<std::string>{"start"});
    model.scheduler.advance(0.559);
    EXPECT_TRUE(model.fadeEnd.has_value());
    model.scheduler.advance(0.001);
    EXPECT_EQ(model.log, (std::vector<std::string>{"start", "cleared"}));
    EXPECT_FALSE(model.fadeEnd.has_value());
}

TEST(KeyedTask, KeyChangeCancelsTheRunningInstanceAndStartsAnother) {
    FadingModel model;
    const double now = model.scheduler.now();
    model.setFadeEnd(now + 1);
    model.scheduler.advance(0.5);
    model.setFadeEnd(now + 2);
    model.scheduler.runDue();
    EXPECT_EQ(model.log, (std::vector<std::string>{"start", "cancelled", "start"}));
    model.scheduler.advanceTo(now + 2);
    EXPECT_EQ(model.log.back(), "cleared");
    EXPECT_EQ(model.scheduler.pendingCount(), 0u);
}

TEST(KeyedTask, SameKeyDoesNotRestartAndAMovedDeadlineIsNotActedOn) {
    FadingModel model;
    const double now = model.scheduler.now();
    model.setFadeEnd(now + 1);
    model.scheduler.runDue();
    model.clearFade.update(now + 1);
    // The state changes without the key reaching the task (the view has not updated yet).
    model.fadeEnd = now + 3;
    model.scheduler.advanceTo(now + 1);
    EXPECT_EQ(model.log, (std::vector<std::string>{"start", "changed"}));
    EXPECT_EQ(model.fadeEnd, now + 3);
}

TEST(KeyedTask, PastDeadlineActsAtOnceAndDisappearingCancels) {
    FadingModel model;
    const double now = model.scheduler.now();
    model.setFadeEnd(now - 2);
    model.scheduler.runDue();
    EXPECT_EQ(model.log, (std::vector<std::string>{"start", "cleared"}));

    model.setFadeEnd(now + 5);
    model.scheduler.runDue();
    model.clearFade.disappear();
    model.scheduler.advance(10);
    EXPECT_EQ(model.log.back(), "cancelled");
    EXPECT_TRUE(model.fadeEnd.has_value());

    model.clearFade.disappear();
    model.clearFade.update(now + 5);
    model.clearFade.disappear();
    model.scheduler.advance(10);
    EXPECT_EQ(model.log.back(), "cancelled") << "cancelled before it started: it never runs";
}

// An instance asleep when its owner goes: the application may be ending, and with it the event loop, so
// no later turn would ever wake it. It unwinds inside the owner's destruction and frees its frame there.
Task<> sleepHolding(Scheduler& scheduler, std::shared_ptr<int> held, std::vector<std::string>& log,
                    CancellationToken token) {
    try {
        co_await sleepFor(scheduler, 0.5, token);
        log.push_back("woke");
    } catch (const CancellationError&) {
        log.push_back("cancelled");
        throw;
    }
    (void)held;
}

TEST(KeyedTask, AnInstanceAsleepWhenItsOwnerGoesUnwindsAtOnceWithoutAnotherTurn) {
    ManualScheduler scheduler;
    std::vector<std::string> log;
    std::weak_ptr<int> frame;
    {
        KeyedTask<int> task(scheduler, [&scheduler, &log, &frame](int, CancellationToken token) {
            auto held = std::make_shared<int>(0);
            frame = held;
            return sleepHolding(scheduler, std::move(held), log, std::move(token));
        });
        task.update(1);
        scheduler.runDue();
        ASSERT_FALSE(frame.expired()) << "the sleeping instance holds it";
    }
    EXPECT_EQ(log, std::vector<std::string>{"cancelled"});
    EXPECT_TRUE(frame.expired()) << "the instance's frame is gone with its owner";
    EXPECT_EQ(scheduler.pendingCount(), 0u) << "nothing is left to wake";
}

// The same for an instance that a new key cancelled just before the owner went: its wake-up on the next
// turn would never come either.
TEST(KeyedTask, AnInstanceCancelledJustBeforeItsOwnerGoesUnwindsWithItsOwner) {
    ManualScheduler scheduler;
    std::vector<std::string> log;
    std::vector<std::weak_ptr<int>> frames;
    {
        KeyedTask<int> task(scheduler, [&scheduler, &log, &frames](int, CancellationToken token) {
            auto held = std::make_shared<int>(0);
            frames.push_back(held);
            return sleepHolding(scheduler, std::move(held), log, std::move(token));
        });
        task.update(1);
        scheduler.runDue();
        task.update(2); // cancels the first, whose wake-up waits for the next turn
        task.disappear();
        ASSERT_EQ(frames.size(), 1u);
        ASSERT_FALSE(frames[0].expired()) << "still asleep, its wake-up not yet come";
    }
    EXPECT_EQ(log, std::vector<std::string>{"cancelled"});
    EXPECT_TRUE(frames[0].expired()) << "the cancelled instance's frame is gone with its owner";
    EXPECT_EQ(scheduler.pendingCount(), 0u);
}

// Instances that ended are not held on to: a long-lived owner whose key keeps changing keeps nothing.
TEST(KeyedTask, EndedInstancesAreLetGo) {
    ManualScheduler scheduler;
    std::vector<std::string> log;
    KeyedTask<int> task(scheduler, [&scheduler, &log](int, CancellationToken token) {
        return sleepHolding(scheduler, std::make_shared<int>(0), log, std::move(token));
    });
    for (int key = 0; key < 50; ++key) {
        task.update(key);
        scheduler.runDue();
    }
    EXPECT_EQ(log.size(), 49u) << "each replaced instance was cancelled and ended on its next turn";
    EXPECT_LE(task.unwindingCount(), 1u) << "only what may still be running is kept";
}

} // namespace
} // namespace tavrin
