#pragma once

#include "platform/animation/FrameClock.h"

#include <functional>
#include <optional>
#include <utility>

namespace tavrin::preview {

// The one record (a flight, say, with an `id`) that a view draws on the window's frames: the frames run
// from the moment it is shown while it moves, and stop once it rests or goes. Main thread.
template <class Record> class FrameDrawnRecord {
public:
    // `moves` says whether the record still moves at a frame's time; `drawn` is told of every frame.
    FrameDrawnRecord(animation::FrameClock& frames, std::function<bool(const Record&, double now)> moves,
                     std::function<void()> drawn)
        : moves_(std::move(moves)), drawn_(std::move(drawn)),
          frames_(frames.subscribe(0, [this](double now) { return frame(now); })) {}
    FrameDrawnRecord(const FrameDrawnRecord&) = delete;
    FrameDrawnRecord& operator=(const FrameDrawnRecord&) = delete;

    // Shows this record, or none; false when it is the one shown already.
    bool show(const std::optional<Record>& record) {
        const auto id = [](const std::optional<Record>& each) {
            return each ? std::optional(each->id) : std::nullopt;
        };
        if (id(record) == id(record_)) {
            return false;
        }
        record_ = record;
        if (record_) {
            frames_.wake();
        }
        return true;
    }
    const std::optional<Record>& shown() const { return record_; }

private:
    bool frame(double now) {
        if (!record_) {
            return false;
        }
        drawn_();
        return moves_(*record_, now);
    }

    std::function<bool(const Record&, double)> moves_;
    std::function<void()> drawn_;
    std::optional<Record> record_;
    animation::FrameClock::Subscription frames_;
};

} // namespace tavrin::preview
