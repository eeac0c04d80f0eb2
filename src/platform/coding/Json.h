#pragma once

#include "platform/coding/CodingError.h"
#include "platform/coding/Result.h"
#include "platform/coding/Value.h"

#include <QByteArray>
#include <QByteArrayView>
#include <type_traits>
#include <utility>

namespace tavrin::coding {

// Arrays and objects nested deeper than this do not parse.
inline constexpr int kMaxJsonDepth = 512;

// Reads one JSON document (RFC 8259, UTF-8, any value at the top, white space around it). Refuses what
// is not strictly JSON: invalid UTF-8, unescaped control characters, unpaired surrogate escapes,
// repeated keys, numbers beyond the range of a double, nesting beyond kMaxJsonDepth. Failures are
// DataCorrupted errors.
Result<Value> fromJson(QByteArrayView json);

// Writes compact JSON: no white space, keys in Object order, "/" unescaped, doubles in the shortest form
// that reads back to the same bits. Fails on a double that is not finite and on a string that is not
// valid UTF-16.
Result<QByteArray, EncodingError> toJson(const Value& value);

// Parses `json` and hands the document to `decode(value, path)`, which returns a Result.
template <class Decode>
auto decodeJson(QByteArrayView json, Decode&& decode)
    -> std::invoke_result_t<Decode, const Value&, const CodingPath&> {
    auto document = fromJson(json);
    if (!document) {
        return document.error();
    }
    return std::forward<Decode>(decode)(document.value(), CodingPath{});
}

} // namespace tavrin::coding
