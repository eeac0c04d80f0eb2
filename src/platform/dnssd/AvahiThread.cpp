/*
 * Runs posted work and timers on Avahi's polling thread. post() queues the work and writes to an
 * eventfd that the poll watches; onWake() clears it and runQueued() empties the queue in order.
 * mutex_ guards the queue alone, not what the work touches.
 */
#include "platform/dnssd/AvahiThread.h"

#include "platform/runtime/Log.h"

#include <avahi-common/timeval.h>
#include <cstdint>
#include <sys/eventfd.h>
#include <unistd.h>

namespace tavrin::dnssd {

AvahiThread::AvahiThread()
    : poll_(avahi_threaded_poll_new()), wakeFd_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
    if (poll_ == nullptr || wakeFd_ < 0) {
        qFatal("cannot make the discovery thread");
    }
    // Before the thread starts, so without its lock.
    const AvahiPoll* poll = api();
    poll->watch_new(poll, wakeFd_, AVAHI_WATCH_IN, &AvahiThread::onWake, this);
    if (avahi_threaded_poll_start(poll_) < 0) {
        qFatal("cannot start the discovery thread");
    }
}

AvahiThread::~AvahiThread() {
    stop();
    avahi_threaded_poll_free(poll_);
    ::close(wakeFd_);
}

void AvahiThread::stop() {
    if (!stopped_) {
        stopped_ = true;
        avahi_threaded_poll_stop(poll_);
    }
    runQueued();
}

const AvahiPoll* AvahiThread::api() const {
    return avahi_threaded_poll_get(poll_);
}

void AvahiThread::post(std::function<void()> work) {
    {
        const std::lock_guard lock(mutex_);
        queue_.push_back(std::move(work));
    }
    const std::uint64_t one = 1;
    // The eventfd adds up the writes: three posts before the thread wakes read as 3, and one pass
    // runs them all. If the counter were full, the write would fail, but the fd would be readable
    // anyway.
    [[maybe_unused]] const auto written = ::write(wakeFd_, &one, sizeof one);
}

void AvahiThread::onWake(AvahiWatch*, int fd, AvahiWatchEvent, void* self) {
    std::uint64_t count = 0;
    [[maybe_unused]] const auto read = ::read(fd, &count, sizeof count);
    static_cast<AvahiThread*>(self)->runQueued();
}

void AvahiThread::runQueued() {
    for (;;) {
        std::function<void()> work;
        {
            const std::lock_guard lock(mutex_);
            if (queue_.empty()) {
                return;
            }
            work = std::move(queue_.front());
            queue_.pop_front();
        }
        // Called without the lock, so that work may post() more, which this same loop then runs.
        work();
    }
}

void AvahiTimer::after(double seconds, std::function<void()> work) {
    cancel();
    work_ = std::move(work);
    timeval due{};
    // Fractions of a millisecond are cut off: 0.25 gives 250, and 0 is due at once, on a later
    // turn of the loop.
    avahi_elapse_time(&due, static_cast<unsigned>(seconds * 1000.0), 0);
    timeout_ = api_->timeout_new(api_, &due, &AvahiTimer::onTimeout, this);
}

void AvahiTimer::cancel() {
    if (timeout_ != nullptr) {
        api_->timeout_free(timeout_);
        timeout_ = nullptr;
    }
    work_ = nullptr;
}

void AvahiTimer::onTimeout(AvahiTimeout*, void* self) {
    auto& timer = *static_cast<AvahiTimer*>(self);
    // Taken out first: the work may rearm this timer, as connect() does with reconnect_, and that
    // would replace the function while it runs.
    auto work = std::move(timer.work_);
    timer.cancel();
    if (work) {
        work();
    }
}

} // namespace tavrin::dnssd
