/*
 * Pairs a cancelled flag with a map of handlers under one mutex, so a handler is run either by the
 * thread that cancels or, if cancellation came first, by the thread that registers it.
 */
#include "OperationCancellation.h"

#include "platform/runtime/Cancellation.h"

namespace tavrin::files {

void OperationCancellation::cancel() {
    std::lock_guard lock(mutex_);
    if (cancelled_) {
        return;
    }
    cancelled_ = true;
    for (auto& [id, handler] : handlers_) {
        handler();
    }
    handlers_.clear();
}

bool OperationCancellation::isCancelled() const {
    std::lock_guard lock(mutex_);
    return cancelled_;
}

void OperationCancellation::check() const {
    if (isCancelled()) {
        throw CancellationError();
    }
}

OperationCancellation::Registration OperationCancellation::onCancel(std::function<void()> handler) const {
    {
        std::lock_guard lock(mutex_);
        if (!cancelled_) {
            const std::uint64_t id = nextId_++;
            handlers_.emplace(id, std::move(handler));
            return Registration(*this, id);
        }
    }
    // Called after the lock is released, unlike the handlers that cancel() runs.
    handler();
    // Real ids start at 1, so 0 matches no entry and the destructor erases nothing.
    return Registration(*this, 0);
}

OperationCancellation::Registration::~Registration() {
    std::lock_guard lock(owner_.mutex_);
    owner_.handlers_.erase(id_);
}

} // namespace tavrin::files
