#pragma once

#include <coroutine>
#include <deque>

namespace tavrin::files {

// The slots that bound how many generations run at once. A generation that finds them all taken
// waits, first come first served, until a finishing one hands its slot over; waiting has no time
// limit. Main thread only.
class ThumbnailSlots {
public:
    static constexpr int kLimit = 4;

    explicit ThumbnailSlots(int limit = kLimit) : limit_(limit) {}

    class Acquisition {
    public:
        explicit Acquisition(ThumbnailSlots& slots) : slots_(slots) {}
        bool await_ready();
        void await_suspend(std::coroutine_handle<> waiter) { slots_.waiting_.push_back(waiter); }
        void await_resume() const {}

    private:
        ThumbnailSlots& slots_;
    };

    // co_await acquire(): holds a slot afterwards, until release().
    Acquisition acquire() { return Acquisition(*this); }
    // Hands the slot to the longest waiter (resumed on a later turn of the main loop), or frees it.
    void release();

    int working() const { return working_; }
    int waiting() const { return static_cast<int>(waiting_.size()); }

private:
    int limit_;
    int working_ = 0;
    std::deque<std::coroutine_handle<>> waiting_;
};

} // namespace tavrin::files
