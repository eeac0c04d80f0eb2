#pragma once

#include "platform/photostore/PhotoStore.h"

#include <coroutine>
#include <functional>
#include <optional>

namespace tavrin::photos {

// co_await on a photo store call that answers through a handler. The store calls handlers later on the
// main thread, never inside the starting call, so the task resumes there.
template <class T> class StoreAnswer {
public:
    using Start = std::function<void(std::function<void(T)> answer)>;

    explicit StoreAnswer(Start start) : start_(std::move(start)) {}

    bool await_ready() const { return false; }
    void await_suspend(std::coroutine_handle<> waiter) {
        start_([this, waiter](T value) {
            if (!value_) {
                value_.emplace(std::move(value));
                waiter.resume();
            }
        });
    }
    T await_resume() { return std::move(*value_); }

private:
    Start start_;
    std::optional<T> value_;
};

inline StoreAnswer<photostore::AuthorizationStatus> requestAuthorization(photostore::PhotoStore& store,
                                                                         photostore::AccessLevel level) {
    return StoreAnswer<photostore::AuthorizationStatus>(
        [&store, level](auto answer) { store.requestAuthorization(level, std::move(answer)); });
}

inline StoreAnswer<std::optional<photostore::PhotoError>> performChanges(photostore::PhotoStore& store,
                                                                         photostore::ChangeBlock block) {
    return StoreAnswer<std::optional<photostore::PhotoError>>(
        [&store, block = std::move(block)](auto answer) { store.performChanges(block, std::move(answer)); });
}

} // namespace tavrin::photos
