#pragma once

#include <functional>
#include <utility>

namespace tavrin::ui {

// Hands a picker's outcome to its presenter exactly once: whatever the dialog reports after its first
// outcome (a late cancellation after a pick, say) is dropped.
template <class Outcome> class FinishOnce {
public:
    using Finish = std::function<void(Outcome)>;

    explicit FinishOnce(Finish finish) : finish_(std::move(finish)) {}

    // The presenter's newest callback replaces the one given at creation.
    void setFinish(Finish finish) { finish_ = std::move(finish); }
    bool finished() const { return finished_; }

    void deliver(Outcome outcome) {
        if (finished_) {
            return;
        }
        finished_ = true;
        if (finish_) {
            finish_(std::move(outcome));
        }
    }

private:
    Finish finish_;
    bool finished_ = false;
};

} // namespace tavrin::ui
