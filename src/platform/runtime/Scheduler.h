#pragma once

#include "Clock.h"

#include <QObject>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>

namespace tavrin {

class Scheduler;

// A scheduled piece of work. Cancelling it, or destroying the handle, guarantees that the work does not
// run (again). A default-constructed handle holds nothing. Handles may outlive their scheduler.
class ScheduledWork {
public:
    ScheduledWork() = default;
    ScheduledWork(ScheduledWork&& other) noexcept;
    ScheduledWork& operator=(ScheduledWork&& other) noexcept;
    ScheduledWork(const ScheduledWork&) = delete;
    ScheduledWork& operator=(const ScheduledWork&) = delete;
    ~ScheduledWork() { cancel(); }

    void cancel();
    // True while the work may still run.
    bool isScheduled() const;

    // Lets the work run without keeping a handle: it can no longer be cancelled.
    void release() { entry_.reset(); }

    struct Entry;

private:
    friend class Scheduler;
    explicit ScheduledWork(std::shared_ptr<Entry> entry) : entry_(std::move(entry)) {}
    std::shared_ptr<Entry> entry_;
};

// Runs work on the main thread after a delay or at an interval, measured on its clock's continuous time.
// Work never runs synchronously inside the call that schedules it, even with a zero delay.
class Scheduler {
public:
    virtual ~Scheduler() = default;

    virtual const Clock& clock() const = 0;

    [[nodiscard]] ScheduledWork after(double seconds, std::function<void()> work);
    // First run one interval from now, then every interval (measured from when each run was due). Repeats
    // missed while the work could not run are coalesced into one run.
    [[nodiscard]] ScheduledWork every(double interval, std::function<void()> work);

protected:
    ScheduledWork makeHandle(std::shared_ptr<ScheduledWork::Entry> entry) {
        return ScheduledWork(std::move(entry));
    }
    // Arranges for `entry` to run when due. `delay` is never negative.
    virtual void arm(const std::shared_ptr<ScheduledWork::Entry>& entry, double delay) = 0;
    // Runs entry's work unless cancelled; re-arms a repeating entry first.
    void fire(const std::shared_ptr<ScheduledWork::Entry>& entry);
};

struct ScheduledWork::Entry {
    std::function<void()> work;
    double interval = 0; // > 0 for repeating work
    double due = 0;      // continuous time at which it should next run
    std::uint64_t sequence = 0;
    bool cancelled = false;
    // Backend data: for the Qt scheduler, the timer; cleared on cancel.
    std::function<void()> disarm;
};

// The application's scheduler: Qt timers on the main event loop, read against the system clock.
class QtScheduler final : public Scheduler {
public:
    explicit QtScheduler(const Clock& clock) : clock_(clock) {}
    const Clock& clock() const override { return clock_; }

protected:
    void arm(const std::shared_ptr<ScheduledWork::Entry>& entry, double delay) override;

private:
    const Clock& clock_;
    // Parent of the pending timers, so they go with the scheduler.
    QObject timerParent_;
};

// A scheduler on virtual time for tests. Nothing runs until advance() moves the clock; then every piece
// of work that falls due on the way runs in time order, ties in the order they were scheduled, including
// work that the running work schedules.
class ManualScheduler final : public Scheduler {
public:
    explicit ManualScheduler(double start = 1000.0) : clock_(start) {}
    // Handles that outlive it cancel nothing here.
    ~ManualScheduler() override;
    ManualScheduler(const ManualScheduler&) = delete;
    ManualScheduler& operator=(const ManualScheduler&) = delete;

    const Clock& clock() const override { return clock_; }
    ManualClock& manualClock() { return clock_; }
    double now() const { return clock_.continuousTime(); }

    void advance(double seconds) { advanceTo(now() + seconds); }
    void advanceTo(double time);
    // Runs work that is due now, such as zero-delay work.
    void runDue() { advanceTo(now()); }

    // Pieces of work still waiting to run.
    std::size_t pendingCount() const;

protected:
    void arm(const std::shared_ptr<ScheduledWork::Entry>& entry, double delay) override;

private:
    ManualClock clock_;
    std::uint64_t nextSequence_ = 0;
    std::map<std::pair<double, std::uint64_t>, std::shared_ptr<ScheduledWork::Entry>> queue_;
};

} // namespace tavrin
