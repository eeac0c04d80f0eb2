/*
 * Exercises coroutine tasks, sleeping, cancellation, cancellation handlers and executors. Most
 * tests use a ManualScheduler, whose clock moves only when the test advances it, so they need no
 * real waiting. A task starts running at the call that creates it and goes on until its first
 * suspension; advance() or runDue() then resumes it. The executor tests involve a real thread and
 * instead run the event loop until the task is ready.
 */
#include "platform/runtime/Async.h"

#include "support/TestFolder.h"

#include <QThread>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace tavrin {
namespace {

enum class Outcome { Running, Finished, Cancelled };

// Records how the sleep ended. The scheduler and outcome are references held by the coroutine, so
// callers declare them before the task and they outlive it.
Task<> sleeper(ManualScheduler& scheduler, double seconds, CancellationToken token, Outcome& outcome) {
    try {
        co_await sleepFor(scheduler, seconds, token);
        outcome = Outcome::Finished;
    } catch (const CancellationError&) {
        outcome = Outcome::Cancelled;
    }
}

TEST(Sleep, ResumesWhenDueOnVirtualTime) {
    ManualScheduler scheduler;
    Outcome outcome = Outcome::Running;
    auto task = sleeper(scheduler, 7.0, {}, outcome);
    scheduler.advance(6.9);
    EXPECT_EQ(outcome, Outcome::Running);
    scheduler.advance(0.1);
    EXPECT_EQ(outcome, Outcome::Finished);
}

TEST(Sleep, CancellationWakesTheSleeperEarlyWithAnError) {
    ManualScheduler scheduler;
    CancellationSource source;
    Outcome outcome = Outcome::Running;
    auto task = sleeper(scheduler, 60.0, source.token(), outcome);
    scheduler.advance(1.0);
    source.cancel();
    EXPECT_EQ(outcome, Outcome::Running) << "the wake-up is not synchronous inside cancel()";
    // cancel() only makes the sleeper due; this call resumes it, without moving the clock towards
    // the original 60 seconds.
    scheduler.runDue();
    EXPECT_EQ(outcome, Outcome::Cancelled);
    EXPECT_EQ(scheduler.pendingCount(), 0u) << "the original wake-up was disarmed";
}

TEST(Sleep, AlreadyCancelledTokenThrowsWithoutSuspending) {
    ManualScheduler scheduler;
    CancellationSource source;
    source.cancel();
    Outcome outcome = Outcome::Running;
    auto task = sleeper(scheduler, 1.0, source.token(), outcome);
    // Neither advance() nor runDue() was called, so the error must have been thrown and caught
    // during the call that created the task.
    EXPECT_EQ(outcome, Outcome::Cancelled);
}

TEST(Cancellation, CheckCancellationThrowsOnlyOnceCancelled) {
    CancellationSource source;
    EXPECT_NO_THROW(checkCancellation(source.token()));
    source.cancel();
    // A repeated cancel is allowed and changes nothing.
    source.cancel();
    EXPECT_THROW(checkCancellation(source.token()), CancellationError);
    EXPECT_NO_THROW(checkCancellation(CancellationToken{})) << "a default token is never cancelled";
}

Task<int> handled(ManualScheduler& scheduler, CancellationToken token, int& handlerRuns) {
    // Both lambdas capture by reference. The parameters they use live in this coroutine's frame,
    // which stays alive while it awaits the result.
    co_return co_await withCancellationHandler(
        token, [&] { ++handlerRuns; },
        [&]() -> Task<int> {
            co_await sleepFor(scheduler, 5.0, token);
            co_return 42;
        });
}

TEST(CancellationHandler, RunsExactlyOnceWhenCancelledInside) {
    ManualScheduler scheduler;
    CancellationSource source;
    int handlerRuns = 0;
    bool threw = false;
    // A lambda coroutine reaches its captures through the closure object, not its own frame. The
    // closure therefore has a name and is declared before the task, so that it is still there when
    // the task resumes.
    auto body = [&]() -> Task<> {
        try {
            co_await handled(scheduler, source.token(), handlerRuns);
        } catch (const CancellationError&) {
            threw = true;
        }
    };
    auto outer = body();
    scheduler.advance(1.0);
    source.cancel();
    source.cancel();
    // Resumes the sleeping body so that its error can travel through the handler scope to the
    // outer catch. The handler count must stay at 1 despite two cancels.
    scheduler.runDue();
    EXPECT_EQ(handlerRuns, 1);
    EXPECT_TRUE(threw);
}

TEST(CancellationHandler, DoesNotRunWhenTheBodyFinishesFirst) {
    ManualScheduler scheduler;
    CancellationSource source;
    int handlerRuns = 0;
    int result = 0;
    auto body = [&]() -> Task<> { result = co_await handled(scheduler, source.token(), handlerRuns); };
    auto outer = body();
    // The sleep is due at exactly 5.0, so the body has already returned 42 when cancel() follows.
    scheduler.advance(5.0);
    source.cancel();
    EXPECT_EQ(result, 42);
    EXPECT_EQ(handlerRuns, 0) << "leaving the handler's scope unregisters it";
}

TEST(CancellationHandler, RunsAtOnceWhenAlreadyCancelled) {
    ManualScheduler scheduler;
    CancellationSource source;
    source.cancel();
    int handlerRuns = 0;
    // The error is swallowed because only the handler count matters here. It must be 1 as soon as
    // the call returns, with the scheduler untouched.
    auto body = [&]() -> Task<> {
        try {
            co_await handled(scheduler, source.token(), handlerRuns);
        } catch (const CancellationError&) {
        }
    };
    auto outer = body();
    EXPECT_EQ(handlerRuns, 1);
}

TEST(Executor, WorkRunsOffTheMainThreadAndTheResultArrivesOnIt) {
    SerialExecutor executor("test-actor");
    QThread* workThread = nullptr;
    QThread* resumeThread = nullptr;
    std::string result;
    auto body = [&]() -> Task<> {
        result = co_await runOn(executor, [&] {
            workThread = QThread::currentThread();
            return std::string("from the actor");
        });
        resumeThread = QThread::currentThread();
    };
    auto task = body();
    // The result comes back to the main thread through its event loop, so the test has to keep
    // that loop running. The captured variables are read only after the task is ready.
    ASSERT_TRUE(test::runEventLoopUntil([&] { return task.isReady(); }));
    EXPECT_EQ(result, "from the actor");
    EXPECT_NE(workThread, QThread::currentThread());
    EXPECT_EQ(resumeThread, QThread::currentThread());
    EXPECT_TRUE(onMainThread());
}

TEST(Executor, ErrorsOfTheWorkAreRethrownToTheAwaiter) {
    SerialExecutor executor("test-actor");
    std::string caught;
    auto body = [&]() -> Task<> {
        try {
            // Thrown on the executor's thread, yet caught by the coroutine that awaits the work,
            // with type and message intact.
            co_await runOn(executor, []() -> void { throw std::runtime_error("disk full"); });
        } catch (const std::runtime_error& error) {
            caught = error.what();
        }
    };
    auto task = body();
    ASSERT_TRUE(test::runEventLoopUntil([&] { return task.isReady(); }));
    EXPECT_EQ(caught, "disk full");
}

TEST(DetachedTask, RunsToItsEndWithNoOneHoldingIt) {
    ManualScheduler scheduler;
    std::vector<std::string> steps;
    // Arguments live in the coroutine frame, so the task needs nothing from this scope but what it names.
    auto body = [](ManualScheduler& on, std::vector<std::string>& log) -> Task<> {
        log.push_back("start");
        co_await sleepFor(on, 1.0);
        log.push_back("end");
    };
    // No handle to the task remains. The lambda captures nothing and receives references as
    // arguments, so only the scheduler and the log must last until the task ends, which happens in
    // the next line.
    detach(body(scheduler, steps));
    scheduler.advance(1.0);
    EXPECT_EQ(steps, (std::vector<std::string>{"start", "end"}));
}

TEST(DetachedTask, AFailureDoesNotEscape) {
    ManualScheduler scheduler;
    bool reachedThrow = false;
    auto body = [](ManualScheduler& on, bool& reached) -> Task<> {
        co_await sleepFor(on, 1.0);
        // Set just before the throw, so the test can't pass merely because the task never resumed.
        reached = true;
        throw std::runtime_error("lost");
    };
    detach(body(scheduler, reachedThrow));
    // The coroutine resumes inside advance(), so an escaping exception would surface here.
    EXPECT_NO_THROW(scheduler.advance(1.0));
    EXPECT_TRUE(reachedThrow);
}

TEST(AwaitingATask, DeliversItsResultToTheAwaiter) {
    ManualScheduler scheduler;
    auto producer = [&]() -> Task<int> {
        co_await sleepFor(scheduler, 2.0);
        co_return 7;
    };
    int received = 0;
    // Two coroutines are suspended in a chain. The second advance reaches 2.0, which finishes the
    // producer and then resumes the consumer within the same call.
    auto consume = [&]() -> Task<> { received = co_await producer(); };
    auto consumer = consume();
    scheduler.advance(1.0);
    EXPECT_EQ(received, 0);
    scheduler.advance(1.0);
    EXPECT_EQ(received, 7);
}

} // namespace
} // namespace tavrin
