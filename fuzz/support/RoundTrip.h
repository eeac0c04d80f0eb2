#pragma once

#include "support/FuzzCheck.h"

#include <QByteArray>
#include <optional>

namespace tavrin::fuzz {

// The message a decoder gives, as an optional whatever the decoder returns.
template <class T> std::optional<T> asOptional(std::optional<T> value) {
    return value;
}
template <class Result>
auto asOptional(Result result) -> std::optional<std::decay_t<decltype(result.value())>> {
    if (!result) {
        return std::nullopt;
    }
    return std::move(result).value();
}

// What decodes and encodes again decodes to the same message.
template <class Decode, class Encode>
void checkRoundTrip(const QByteArray& bytes, Decode decode, Encode encode) {
    const auto message = asOptional(decode(bytes));
    if (!message) {
        return;
    }
    const auto encoded = encode(*message);
    TAVRIN_FUZZ_CHECK(encoded.has_value());
    const auto again = asOptional(decode(*encoded));
    TAVRIN_FUZZ_CHECK(again.has_value());
    TAVRIN_FUZZ_CHECK(*again == *message);
}

} // namespace tavrin::fuzz
