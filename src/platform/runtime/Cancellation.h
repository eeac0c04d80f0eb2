#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>

namespace tavrin {

// Thrown by async work that noticed its cancellation.
class CancellationError final : public std::exception {
public:
    const char* what() const noexcept override { return "cancelled"; }
};

class CancellationToken;

namespace detail {
struct CancellationState {
    bool cancelled = false;
    bool abandoned = false;
    std::uint64_t nextId = 1;
    std::map<std::uint64_t, std::function<void()>> handlers;
    std::map<std::uint64_t, std::function<void()>> abandonHandlers;
};
} // namespace detail

// Keeps a handler registered with a token; destroying it removes the handler.
class CancellationRegistration {
public:
    CancellationRegistration() = default;
    CancellationRegistration(CancellationRegistration&&) noexcept = default;
    CancellationRegistration& operator=(CancellationRegistration&& other) noexcept;
    CancellationRegistration(const CancellationRegistration&) = delete;
    CancellationRegistration& operator=(const CancellationRegistration&) = delete;
    ~CancellationRegistration() { reset(); }

    void reset();

private:
    friend class CancellationToken;
    using State = detail::CancellationState;
    CancellationRegistration(std::weak_ptr<State> state, std::uint64_t id)
        : state_(std::move(state)), id_(id) {}
    std::weak_ptr<State> state_;
    std::uint64_t id_ = 0;
};

// The reading side of a cancellation: async work takes one and checks it at its suspension points.
// A default-constructed token is never cancelled. Main-thread only, like the tasks that use it.
class CancellationToken {
public:
    CancellationToken() = default;

    bool isCancelled() const;
    // Throws CancellationError once cancelled.
    void checkCancellation() const;

    // Runs `handler` once when the token is cancelled, or at once if it already is. The returned
    // registration removes the handler when it goes away.
    [[nodiscard]] CancellationRegistration onCancel(std::function<void()> handler) const;
    // The same for the token's abandonment, which may come after its cancellation.
    [[nodiscard]] CancellationRegistration onAbandon(std::function<void()> handler) const;

private:
    friend class CancellationSource;
    friend class CancellationRegistration;
    using State = detail::CancellationState;
    explicit CancellationToken(std::shared_ptr<State> state) : state_(std::move(state)) {}
    std::shared_ptr<State> state_;
};

// The owning side: whoever started the work keeps the source and calls cancel().
class CancellationSource {
public:
    CancellationSource();

    CancellationToken token() const { return CancellationToken(state_); }
    bool isCancelled() const { return token().isCancelled(); }
    // Marks the token cancelled and runs its handlers once, in registration order. Idempotent.
    void cancel();
    // Cancels for an owner that is going away, perhaps with the application, after which no later turn
    // of the event loop may come: work asleep on the token unwinds inside this call rather than on the
    // next turn, also when it was cancelled before and still waits for that turn. Only for work that
    // does nothing after its cancellation but unwind. Idempotent.
    void abandon();
    // Some token of this source is still held: work that took one may still be running.
    bool inUse() const { return state_.use_count() > 1; }

private:
    std::shared_ptr<detail::CancellationState> state_;
};

inline void checkCancellation(const CancellationToken& token) {
    token.checkCancellation();
}

} // namespace tavrin
