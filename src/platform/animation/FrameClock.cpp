#include "FrameClock.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace tavrin::animation {

namespace {
// Frame times are sums of intervals such as 1/60; this absorbs their rounding.
constexpr double kSlack = 1e-9;
} // namespace

FrameClock::Subscription& FrameClock::Subscription::operator=(Subscription&& other) noexcept {
    if (this != &other) {
        reset();
        clock_ = std::exchange(other.clock_, nullptr);
        subscriber_ = std::move(other.subscriber_);
    }
    return *this;
}

void FrameClock::Subscription::wake() {
    if (subscriber_) {
        clock_->wake(subscriber_);
    }
}

void FrameClock::Subscription::sleep() {
    if (subscriber_) {
        clock_->sleep(subscriber_);
    }
}

void FrameClock::Subscription::reset() {
    if (subscriber_) {
        clock_->remove(subscriber_);
        subscriber_.reset();
        clock_ = nullptr;
    }
}

FrameClock::Subscription FrameClock::subscribe(double minimumInterval, FrameHandler onFrame) {
    auto subscriber = std::make_shared<Subscriber>(
        Subscriber{nextId_++, std::max(minimumInterval, displayInterval_), std::move(onFrame)});
    subscribers_.emplace(subscriber->id, subscriber);
    return Subscription(this, subscriber);
}

void FrameClock::wake(const std::shared_ptr<Subscriber>& subscriber) {
    if (!subscriber->awake) {
        subscriber->awake = true;
        schedule();
    }
}

void FrameClock::sleep(const std::shared_ptr<Subscriber>& subscriber) {
    if (subscriber->awake) {
        subscriber->awake = false;
        schedule();
    }
}

void FrameClock::remove(const std::shared_ptr<Subscriber>& subscriber) {
    subscriber->removed = true;
    subscribers_.erase(subscriber->id);
    schedule();
}

void FrameClock::setSuspended(bool suspended) {
    suspended_ = suspended;
    schedule();
}

double FrameClock::dueTime(const Subscriber& subscriber, double now) {
    return subscriber.lastDue ? *subscriber.lastDue + subscriber.interval : now;
}

void FrameClock::schedule() {
    nextFrame_.cancel();
    if (suspended_) {
        return;
    }
    const double now = scheduler_.clock().mediaTime();
    double next = std::numeric_limits<double>::infinity();
    for (const auto& [id, subscriber] : subscribers_) {
        if (subscriber->awake) {
            next = std::min(next, dueTime(*subscriber, now));
        }
    }
    if (next == std::numeric_limits<double>::infinity()) {
        return;
    }
    // A subscriber due between two of the window's frames waits for the next one.
    if (lastFrameDue_) {
        next = std::max(next, *lastFrameDue_ + displayInterval_);
    }
    nextFrame_ = scheduler_.after(std::max(next - now, 0.0), [this] { runFrame(); });
}

void FrameClock::runFrame() {
    const double now = scheduler_.clock().mediaTime();
    std::vector<std::shared_ptr<Subscriber>> due;
    for (const auto& [id, subscriber] : subscribers_) {
        if (subscriber->awake && dueTime(*subscriber, now) <= now + kSlack) {
            due.push_back(subscriber);
        }
    }
    ++framesDelivered_;
    if (!due.empty()) {
        // As for each subscriber: a frame only a little late keeps the window's cadence.
        const double slot = lastFrameDue_ ? *lastFrameDue_ + displayInterval_ : now;
        lastFrameDue_ = now - slot < displayInterval_ ? slot : now;
    }
    for (const auto& subscriber : due) {
        if (subscriber->removed) {
            continue; // unsubscribed by an earlier handler of this frame
        }
        const double dueAt = dueTime(*subscriber, now);
        // A frame only a little late keeps the cadence; after a pause the cadence restarts from now.
        subscriber->lastDue = now - dueAt < subscriber->interval ? dueAt : now;
        subscriber->awake = subscriber->onFrame(now);
    }
    schedule();
}

} // namespace tavrin::animation
