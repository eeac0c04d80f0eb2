#include "Scheduler.h"

#include "Clock.h"

#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <cmath>

namespace tavrin {

ScheduledWork::ScheduledWork(ScheduledWork&& other) noexcept : entry_(std::move(other.entry_)) {}

ScheduledWork& ScheduledWork::operator=(ScheduledWork&& other) noexcept {
    if (this != &other) {
        cancel();
        entry_ = std::move(other.entry_);
    }
    return *this;
}

void ScheduledWork::cancel() {
    if (!entry_) {
        return;
    }
    auto entry = std::move(entry_);
    entry->cancelled = true;
    entry->work = nullptr;
    if (auto disarm = std::move(entry->disarm)) {
        disarm();
    }
}

bool ScheduledWork::isScheduled() const {
    return entry_ && !entry_->cancelled;
}

ScheduledWork Scheduler::after(double seconds, std::function<void()> work) {
    auto entry = std::make_shared<ScheduledWork::Entry>();
    entry->work = std::move(work);
    const double delay = std::isfinite(seconds) ? std::max(0.0, seconds) : 0.0;
    entry->due = clock().continuousTime() + delay;
    arm(entry, delay);
    return makeHandle(entry);
}

ScheduledWork Scheduler::every(double interval, std::function<void()> work) {
    auto entry = std::make_shared<ScheduledWork::Entry>();
    entry->work = std::move(work);
    // A repeating entry with no positive interval would never let time move on.
    entry->interval = (std::isfinite(interval) && interval > 0) ? interval : 1e-3;
    entry->due = clock().continuousTime() + entry->interval;
    arm(entry, entry->interval);
    return makeHandle(entry);
}

void Scheduler::fire(const std::shared_ptr<ScheduledWork::Entry>& entry) {
    if (entry->cancelled || !entry->work) {
        return;
    }
    // Keep a copy: the work may cancel or drop its own handle while it runs.
    auto work = entry->work;
    if (entry->interval > 0) {
        // Repeats missed while nothing ran (a suspend, a long turn) make this one run; the next keeps the
        // cadence's phase.
        const double now = clock().continuousTime();
        entry->due += entry->interval;
        if (entry->due <= now) {
            entry->due += std::floor((now - entry->due) / entry->interval) * entry->interval;
            if (entry->due <= now) {
                entry->due += entry->interval;
            }
        }
        arm(entry, std::max(0.0, entry->due - now));
    } else {
        entry->cancelled = true;
        entry->work = nullptr;
        entry->disarm = nullptr;
    }
    work();
}

void QtScheduler::arm(const std::shared_ptr<ScheduledWork::Entry>& entry, double delay) {
    auto* timer = new QTimer(&timerParent_);
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    QPointer<QTimer> guardedTimer(timer);
    // The timer keeps the entry, so released work still runs; cancelling deletes the timer and with it
    // the entry's last reference.
    QObject::connect(timer, &QTimer::timeout, timer, [this, timer, entry] {
        timer->deleteLater();
        fire(entry);
    });
    entry->disarm = [guardedTimer] {
        if (guardedTimer) {
            guardedTimer->stop();
            guardedTimer->deleteLater();
        }
    };
    timer->start(static_cast<int>(std::ceil(delay * 1000.0)));
}

} // namespace tavrin

namespace tavrin {

ManualScheduler::~ManualScheduler() {
    for (const auto& [due, entry] : queue_) {
        entry->disarm = nullptr;
    }
}

void ManualScheduler::arm(const std::shared_ptr<ScheduledWork::Entry>& entry, double delay) {
    entry->sequence = nextSequence_++;
    const auto position = queue_.emplace(std::make_pair(now() + delay, entry->sequence), entry).first;
    // Cancelled work leaves the queue at once rather than when it would have been due, so the queue holds
    // only what will run: a long run that keeps cancelling time-outs set far ahead does not pile them up.
    entry->disarm = [this, position] { queue_.erase(position); };
}

void ManualScheduler::advanceTo(double time) {
    while (!queue_.empty()) {
        auto first = queue_.begin();
        if (first->first.first > time) {
            break;
        }
        auto entry = first->second;
        const double due = first->first.first;
        queue_.erase(first);
        entry->disarm = nullptr;
        if (entry->cancelled) {
            continue;
        }
        clock_.setNow(std::max(now(), due));
        fire(entry);
    }
    clock_.setNow(std::max(now(), time));
}

std::size_t ManualScheduler::pendingCount() const {
    return static_cast<std::size_t>(std::count_if(queue_.begin(), queue_.end(),
                                                  [](const auto& item) { return !item.second->cancelled; }));
}

} // namespace tavrin
