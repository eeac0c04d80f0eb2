#include "ThumbnailSlots.h"

#include "platform/runtime/MainThread.h"

namespace tavrin::files {

bool ThumbnailSlots::Acquisition::await_ready() {
    if (slots_.working_ >= slots_.limit_) {
        return false;
    }
    ++slots_.working_;
    return true;
}

void ThumbnailSlots::release() {
    if (waiting_.empty()) {
        --working_;
        return;
    }
    // The slot passes over as it is: `working_` stays.
    const std::coroutine_handle<> next = waiting_.front();
    waiting_.pop_front();
    postToMain([next] { next.resume(); });
}

} // namespace tavrin::files
