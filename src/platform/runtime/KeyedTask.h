#pragma once

#include "Async.h"
#include "Cancellation.h"
#include "Scheduler.h"

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace tavrin {

// A task that belongs to a view and is keyed by a value: it starts when the view appears, and whenever
// the key changes the running instance is cancelled and a new one starts; when the view goes away it is
// cancelled. Each instance starts on the scheduler's next turn, never inside the call that asked for it,
// and runs detached: ending by cancellation is normal, other failures are logged. An instance that ended
// is not restarted for the same key.
//
// The body receives the key and its instance's token and must not touch anything after a co_await that
// throws CancellationError. The owner of the KeyedTask must outlive every instance's use of its state:
// destroying the KeyedTask abandons the running instance and those cancelled that have not unwound yet,
// which unwind inside the destruction (a sleep wakes there, not on a later turn that an ending
// application never has), so no frame is left behind.
template <class Key> class KeyedTask {
public:
    using Body = std::function<Task<>(Key key, CancellationToken token)>;

    KeyedTask(Scheduler& scheduler, Body body) : scheduler_(scheduler), body_(std::move(body)) {}
    KeyedTask(const KeyedTask&) = delete;
    KeyedTask& operator=(const KeyedTask&) = delete;
    ~KeyedTask() {
        start_.cancel();
        if (running_) {
            cancelled_.push_back(std::move(running_));
        }
        for (const auto& instance : cancelled_) {
            instance->abandon();
        }
    }

    // The view is shown with this key (first call), or shown again after a state change.
    void update(const Key& key) {
        if (key_ && *key_ == key) {
            return;
        }
        cancelRunning();
        key_ = key;
        auto source = std::make_shared<CancellationSource>();
        running_ = source;
        start_ = scheduler_.after(0, [this, key, source] { detach(body_(key, source->token())); });
    }

    // The view is gone.
    void disappear() {
        cancelRunning();
        key_.reset();
    }

    // Cancelled instances kept because they may not have unwound yet.
    std::size_t unwindingCount() const { return cancelled_.size(); }

private:
    void cancelRunning() {
        start_.cancel();
        // Kept until they have unwound (on the next turn, as a rule), so that going away abandons them.
        std::erase_if(cancelled_, [](const auto& instance) { return !instance->inUse(); });
        if (running_) {
            running_->cancel();
            cancelled_.push_back(std::move(running_));
        }
    }

    Scheduler& scheduler_;
    Body body_;
    std::optional<Key> key_;
    std::shared_ptr<CancellationSource> running_;
    std::vector<std::shared_ptr<CancellationSource>> cancelled_;
    ScheduledWork start_;
};

// The keyed tasks' wait: sleeps until `deadline` on the media clock (not at all when it has passed; a
// cancellation throws CancellationError), then re-reads the watched value and tells whether it still
// equals the one captured before the sleep.
template <class Value, class Read>
Task<bool> sleepUntilUnchanged(Scheduler& scheduler, double deadline, CancellationToken token, Value watched, Read read) {
    const double now = scheduler.clock().mediaTime();
    if (deadline > now) {
        co_await sleepFor(scheduler, deadline - now, token);
    } else {
        token.checkCancellation();
    }
    co_return read() == watched;
}

} // namespace tavrin
