#pragma once

// Async work on C++20 coroutines. Tasks are QCoro tasks: they start at once, run on the thread that
// started them, and each awaitable below resumes them on the main thread, so a task started on the main
// thread stays there. Cancellation is explicit: a task takes a CancellationToken and passes it to the
// awaitables it waits on.

#include "Cancellation.h"
#include "MainThread.h"
#include "Scheduler.h"
#include "SerialExecutor.h"

#include <coroutine>
#include <exception>
#include <optional>
#include <qcoro/qcorotask.h>
#include <type_traits>
#include <utility>

namespace tavrin {

template <class T = void> using Task = QCoro::Task<T>;

// co_await sleepFor(scheduler, seconds, token): resumes after `seconds` on the scheduler's continuous
// clock. Cancelling the token wakes the sleeper at once (on the next turn of the scheduler; inside the
// call when the token's owner abandons it) and the co_await throws CancellationError; so does sleeping on
// a token that is already cancelled.
class SleepAwaiter {
public:
    SleepAwaiter(Scheduler& scheduler, double seconds, CancellationToken token)
        : scheduler_(scheduler), seconds_(seconds), token_(std::move(token)) {}

    bool await_ready() const { return token_.isCancelled(); }

    void await_suspend(std::coroutine_handle<> waiter) {
        wake_ = scheduler_.after(seconds_, [this, waiter] {
            registration_.reset();
            waiter.resume();
        });
        registration_ = token_.onCancel([this, waiter] {
            // Replacing the handle disarms the pending wake-up.
            wake_ = scheduler_.after(0, [waiter] { waiter.resume(); });
        });
        abandonment_ = token_.onAbandon([this, waiter] {
            // Its owner is going and there may be no next turn: unwind now. This awaiter goes with the
            // frame, so nothing here may touch it after the resume.
            wake_.cancel();
            waiter.resume();
        });
    }

    void await_resume() const { token_.checkCancellation(); }

private:
    Scheduler& scheduler_;
    double seconds_;
    CancellationToken token_;
    ScheduledWork wake_;
    CancellationRegistration registration_;
    CancellationRegistration abandonment_;
};

inline SleepAwaiter sleepFor(Scheduler& scheduler, double seconds, CancellationToken token = {}) {
    return SleepAwaiter(scheduler, seconds, std::move(token));
}

// co_await runOn(executor, work): runs `work` on the executor's worker and resumes the awaiting task on
// the main thread with its result, or rethrows what it threw.
template <class Work> class ExecutorAwaiter {
public:
    using Result = std::invoke_result_t<Work&>;

    ExecutorAwaiter(SerialExecutor& executor, Work work) : executor_(executor), work_(std::move(work)) {}

    bool await_ready() const { return false; }

    void await_suspend(std::coroutine_handle<> waiter) {
        executor_.post([this, waiter] {
            try {
                if constexpr (std::is_void_v<Result>) {
                    work_();
                } else {
                    result_.emplace(work_());
                }
            } catch (...) {
                error_ = std::current_exception();
            }
            postToMain([waiter] { waiter.resume(); });
        });
    }

    Result await_resume() {
        if (error_) {
            std::rethrow_exception(error_);
        }
        if constexpr (!std::is_void_v<Result>) {
            return std::move(*result_);
        }
    }

private:
    using Stored = std::conditional_t<std::is_void_v<Result>, char, Result>;

    SerialExecutor& executor_;
    Work work_;
    std::optional<Stored> result_;
    std::exception_ptr error_;
};

template <class Work> ExecutorAwaiter<Work> runOn(SerialExecutor& executor, Work work) {
    return ExecutorAwaiter<Work>(executor, std::move(work));
}

// Runs `body()` and, if the token is cancelled while it runs (or already was), runs `onCancel` exactly
// once. The handler runs inside CancellationSource::cancel(); it should only signal (close a
// connection, cancel a request), not wait.
template <class MakeBody>
auto withCancellationHandler(CancellationToken token, std::function<void()> onCancel, MakeBody makeBody)
    -> std::invoke_result_t<MakeBody&> {
    auto registration = token.onCancel(std::move(onCancel));
    // Named, not a temporary: g++ 12 may destroy a temporary awaited inside co_return twice.
    auto body = makeBody();
    co_return co_await std::move(body);
}

namespace detail {
void reportDetachedFailure(const char* what);

inline Task<> runDetached(Task<> task) {
    try {
        co_await std::move(task);
    } catch (const CancellationError&) {
        // Ending by cancellation is a normal end for detached work.
    } catch (const std::exception& error) {
        reportDetachedFailure(error.what());
    } catch (...) {
        reportDetachedFailure("unknown exception");
    }
}
} // namespace detail

// Lets a task run to its end with no one awaiting it. A failure other than cancellation is logged.
inline void detach(Task<> task) {
    (void)detail::runDetached(std::move(task));
}

} // namespace tavrin
