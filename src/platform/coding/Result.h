#pragma once

#include "platform/coding/CodingError.h"

#include <optional>
#include <utility>
#include <variant>

namespace tavrin::coding {

// A value, or the error that prevented it. Decoding peer input returns these instead of throwing.
template <class T, class Error = DecodingError> class Result {
public:
    using ValueType = T;

    Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    Result(Error error) : state_(std::in_place_index<1>, std::move(error)) {}

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }

    // Only when ok().
    const T& value() const& { return std::get<0>(state_); }
    T& value() & { return std::get<0>(state_); }
    T&& value() && { return std::get<0>(std::move(state_)); }
    const T& operator*() const& { return value(); }
    const T* operator->() const { return &value(); }
    T* operator->() { return &value(); }

    // Only when !ok().
    const Error& error() const { return std::get<1>(state_); }

    // The value, or nothing for an error: for callers that only need to know whether it worked.
    std::optional<T> valueOrNothing() && {
        if (!ok()) {
            return std::nullopt;
        }
        return std::move(*this).value();
    }

private:
    std::variant<T, Error> state_;
};

} // namespace tavrin::coding
