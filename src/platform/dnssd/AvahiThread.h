#pragma once

#include <avahi-common/thread-watch.h>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace tavrin::dnssd {

// A thread of its own for the Avahi client (Avahi's threaded poll): the client's calls wait on D-Bus, so a
// daemon that stalls holds up this thread, never the main one. Work posted from any thread runs there in
// posting order. Destroying it stops the thread (waiting for a call in progress), then runs what is still
// queued on the destroying thread.
class AvahiThread {
public:
    AvahiThread();
    ~AvahiThread();
    AvahiThread(const AvahiThread&) = delete;
    AvahiThread& operator=(const AvahiThread&) = delete;

    // For clients, watches and timeouts; used only on the thread.
    const AvahiPoll* api() const;

    void post(std::function<void()> work);
    // Stops the thread and runs what is still queued here; idempotent.
    void stop();

private:
    static void onWake(AvahiWatch* watch, int fd, AvahiWatchEvent event, void* self);
    void runQueued();

    AvahiThreadedPoll* poll_ = nullptr;
    bool stopped_ = false;
    int wakeFd_ = -1;
    std::mutex mutex_;
    std::deque<std::function<void()>> queue_;
};

// Work after a delay on the Avahi thread; destroying (or rearming) it cancels what is waiting. Used only
// on the thread.
class AvahiTimer {
public:
    explicit AvahiTimer(const AvahiPoll* api) : api_(api) {}
    ~AvahiTimer() { cancel(); }
    AvahiTimer(const AvahiTimer&) = delete;
    AvahiTimer& operator=(const AvahiTimer&) = delete;

    void after(double seconds, std::function<void()> work);
    void cancel();
    bool isScheduled() const { return timeout_ != nullptr; }

private:
    static void onTimeout(AvahiTimeout* timeout, void* self);

    const AvahiPoll* api_;
    AvahiTimeout* timeout_ = nullptr;
    std::function<void()> work_;
};

} // namespace tavrin::dnssd
