/*
 * Keeps handlers in a state shared by a source and its tokens, and runs them when the source is
 * cancelled or abandoned. Registrations hold that state weakly and erase their handler by id.
 * cancel() and abandon() set their flag before they run handlers, so one registered from then on
 * runs at once instead of being stored.
 */
#include "Cancellation.h"

namespace tavrin {

CancellationRegistration& CancellationRegistration::operator=(CancellationRegistration&& other) noexcept {
    if (this != &other) {
        // The handler held so far is removed first, or it would stay registered with nothing left
        // to remove it.
        reset();
        state_ = std::move(other.state_);
        id_ = other.id_;
    }
    return *this;
}

void CancellationRegistration::reset() {
    // The lock fails once the source and its tokens are gone, and the handlers with them. Both
    // maps draw ids from one counter, so at most one of the erases finds something.
    if (auto state = state_.lock()) {
        state->handlers.erase(id_);
        state->abandonHandlers.erase(id_);
    }
    state_.reset();
}

bool CancellationToken::isCancelled() const {
    return state_ && state_->cancelled;
}

void CancellationToken::checkCancellation() const {
    if (isCancelled()) {
        throw CancellationError();
    }
}

CancellationRegistration CancellationToken::onCancel(std::function<void()> handler) const {
    if (!state_) {
        return {};
    }
    if (state_->cancelled) {
        handler();
        return {};
    }
    const auto id = state_->nextId++;
    state_->handlers.emplace(id, std::move(handler));
    return CancellationRegistration(state_, id);
}

CancellationRegistration CancellationToken::onAbandon(std::function<void()> handler) const {
    if (!state_) {
        return {};
    }
    if (state_->abandoned) {
        handler();
        return {};
    }
    const auto id = state_->nextId++;
    state_->abandonHandlers.emplace(id, std::move(handler));
    return CancellationRegistration(state_, id);
}

CancellationSource::CancellationSource() : state_(std::make_shared<detail::CancellationState>()) {}

void CancellationSource::cancel() {
    // A handler may destroy this source: keep the state alive through the loop.
    auto state = state_;
    if (state->cancelled) {
        return;
    }
    state->cancelled = true;
    // Handlers may register or drop others while they run: take them out first.
    auto handlers = std::move(state->handlers);
    // A moved-from map is not promised to be empty. A handler that resets its own registration now
    // erases from this emptied map, not from the one being walked.
    state->handlers.clear();
    for (auto& [id, handler] : handlers) {
        handler();
    }
}

void CancellationSource::abandon() {
    // A handler may destroy this source: keep the state alive through the loop.
    auto state = state_;
    if (state->abandoned) {
        return;
    }
    state->abandoned = true;
    // Returns at once if the source was cancelled earlier; the abandon handlers below still run
    // then.
    cancel();
    auto handlers = std::move(state->abandonHandlers);
    state->abandonHandlers.clear();
    for (auto& [id, handler] : handlers) {
        handler();
    }
}

} // namespace tavrin
