#pragma once

#include "platform/runtime/Scheduler.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace tavrin::animation {

// The frame clock of one window. Models that animate subscribe with the minimum interval between their
// frames; each frame hands them the media time of the scheduler's clock, and they answer whether they
// still animate. A subscriber that answers no gets no frames until it is woken again; while no
// subscriber animates, or while the window is suspended (hidden), nothing is scheduled at all, so an idle
// window draws nothing and costs nothing. Frames keep their cadence from when each was due, so a late
// timer does not slow the rate down. The window has one cadence: a subscriber woken between two frames
// gets the next one, never a frame of its own in between.
class FrameClock {
    struct Subscriber;

public:
    static constexpr double kSixtyHertz = 1.0 / 60.0;
    static constexpr double kThirtyHertz = 1.0 / 30.0;

    // Called with the frame's media time; returns whether the subscriber still animates.
    using FrameHandler = std::function<bool(double now)>;

    // Keeps a subscription; destroying it unsubscribes.
    class Subscription {
    public:
        Subscription() = default;
        Subscription(Subscription&&) noexcept = default;
        Subscription& operator=(Subscription&& other) noexcept;
        Subscription(const Subscription&) = delete;
        Subscription& operator=(const Subscription&) = delete;
        ~Subscription() { reset(); }

        // Asks for frames again after the subscriber started animating; its next frame comes at once or,
        // when it had one less than an interval ago, one interval after that one.
        void wake();
        // Asks for no more frames, at once, after the subscriber stopped animating between frames.
        void sleep();
        void reset();

    private:
        friend class FrameClock;
        Subscription(FrameClock* clock, std::shared_ptr<Subscriber> subscriber)
            : clock_(clock), subscriber_(std::move(subscriber)) {}
        FrameClock* clock_ = nullptr;
        std::shared_ptr<Subscriber> subscriber_;
    };

    // Frames come at most once per display interval, whatever a subscriber asks for.
    explicit FrameClock(Scheduler& scheduler, double displayInterval = kSixtyHertz)
        : scheduler_(scheduler), displayInterval_(displayInterval) {}
    FrameClock(const FrameClock&) = delete;
    FrameClock& operator=(const FrameClock&) = delete;
    // Subscriptions must not outlive their clock.
    ~FrameClock() = default;

    // The subscriber starts asleep; wake() it when it starts animating. An interval of 0 asks for every
    // display frame.
    [[nodiscard]] Subscription subscribe(double minimumInterval, FrameHandler onFrame);

    // A suspended clock gives no frames; resuming gives the animating subscribers their frames again.
    void setSuspended(bool suspended);
    bool isSuspended() const { return suspended_; }
    // True while a frame is scheduled.
    bool isRunning() const { return nextFrame_.isScheduled(); }
    std::uint64_t framesDelivered() const { return framesDelivered_; }

private:
    struct Subscriber {
        std::uint64_t id;
        double interval;
        FrameHandler onFrame;
        bool awake = false;
        std::optional<double> lastDue;
        bool removed = false;
    };
    friend class Subscription;

    void wake(const std::shared_ptr<Subscriber>& subscriber);
    void sleep(const std::shared_ptr<Subscriber>& subscriber);
    void remove(const std::shared_ptr<Subscriber>& subscriber);
    static double dueTime(const Subscriber& subscriber, double now);
    void schedule();
    void runFrame();

    Scheduler& scheduler_;
    double displayInterval_;
    std::uint64_t nextId_ = 0;
    std::map<std::uint64_t, std::shared_ptr<Subscriber>> subscribers_;
    bool suspended_ = false;
    std::uint64_t framesDelivered_ = 0;
    // When the last frame was due, on the window's cadence; none before the first.
    std::optional<double> lastFrameDue_;
    ScheduledWork nextFrame_;
};

} // namespace tavrin::animation
