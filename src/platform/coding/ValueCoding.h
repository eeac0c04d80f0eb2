#pragma once

#include "platform/coding/CodingError.h"
#include "platform/coding/CodingPath.h"
#include "platform/coding/Result.h"
#include "platform/coding/Value.h"

#include <QByteArray>
#include <QString>
#include <QUuid>
#include <concepts>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <utility>
#include <vector>

namespace tavrin::coding {

// Values JSON has no type for travel as strings. Dates travel as numbers: seconds since
// 2001-01-01 00:00:00 UTC, the wall time our Clock gives, so they need nothing beyond a double.

// The 36-character hyphenated form with upper-case hex digits.
Value encodeUuid(const QUuid& uuid);
// Standard base64 (RFC 4648 alphabet) with "=" padding.
Value encodeData(const QByteArray& data);

// Value decoders: each checks the JSON type (null gives ValueNotFound) and the value's range, and
// reports failures at `path`.
Result<bool> decodeBool(const Value& value, const CodingPath& path);
// Any JSON number; an integer beyond 2^53 rounds to the nearest double.
Result<double> decodeDouble(const Value& value, const CodingPath& path);
// A whole number within the range of an integer type of `bits` bits (at most 64, and at most 63 when
// unsigned); "1.0" and "1e2" are whole numbers, "1.5" is not.
Result<std::int64_t> decodeInteger(const Value& value, const CodingPath& path, int bits, bool isSigned);
Result<QString> decodeString(const Value& value, const CodingPath& path);
// Padded standard base64 only: no white space, no URL alphabet, length a multiple of 4.
Result<QByteArray> decodeData(const Value& value, const CodingPath& path);
// The 36-character hyphenated form, hex digits in either case; no braces, no other lengths.
Result<QUuid> decodeUuid(const Value& value, const CodingPath& path);
Result<Object> decodeObjectValue(const Value& value, const CodingPath& path);
Result<Array> decodeArrayValue(const Value& value, const CodingPath& path);

template <class> inline constexpr bool kNoBuiltInDecoding = false;

// The decoder of a built-in type: bool, integer types up to 64 bits (uint64 excluded), double, QString,
// QByteArray (base64), QUuid, Object, Array and Value (anything).
template <class T> Result<T> decodeValue(const Value& value, const CodingPath& path) {
    if constexpr (std::same_as<T, bool>) {
        return decodeBool(value, path);
    } else if constexpr (std::integral<T>) {
        static_assert(std::is_signed_v<T> || sizeof(T) < sizeof(std::int64_t), "UInt64 is not supported");
        auto integer = decodeInteger(value, path, std::numeric_limits<T>::digits + std::is_signed_v<T>,
                                     std::is_signed_v<T>);
        if (!integer) {
            return integer.error();
        }
        return static_cast<T>(integer.value());
    } else if constexpr (std::same_as<T, double>) {
        return decodeDouble(value, path);
    } else if constexpr (std::same_as<T, QString>) {
        return decodeString(value, path);
    } else if constexpr (std::same_as<T, QByteArray>) {
        return decodeData(value, path);
    } else if constexpr (std::same_as<T, QUuid>) {
        return decodeUuid(value, path);
    } else if constexpr (std::same_as<T, Object>) {
        return decodeObjectValue(value, path);
    } else if constexpr (std::same_as<T, Array>) {
        return decodeArrayValue(value, path);
    } else if constexpr (std::same_as<T, Value>) {
        return value;
    } else {
        static_assert(kNoBuiltInDecoding<T>, "no built-in decoding for this type; pass a decode function");
    }
}

// The value type a decode function `Decode(const Value&, const CodingPath&) -> Result<T>` yields.
template <class Decode>
using DecodedType = typename std::invoke_result_t<Decode, const Value&, const CodingPath&>::ValueType;

// An array whose elements each decode with `decodeElement`; the first failing element fails it.
template <class Decode>
Result<std::vector<DecodedType<Decode>>> decodeArray(const Value& value, const CodingPath& path,
                                                     Decode&& decodeElement) {
    const Array* array = value.array();
    if (!array) {
        return DecodingError::wrongType(path, u"Array", value);
    }
    std::vector<DecodedType<Decode>> elements;
    elements.reserve(array->size());
    for (std::size_t i = 0; i < array->size(); ++i) {
        auto element = decodeElement((*array)[i], path.appending(static_cast<qsizetype>(i)));
        if (!element) {
            return element.error();
        }
        elements.push_back(std::move(element).value());
    }
    return elements;
}

// The decode function of an array of `decodeElement`, for ObjectReader::required and optional.
template <class Decode> auto arrayOf(Decode decodeElement) {
    return [decodeElement](const Value& value, const CodingPath& path) {
        return decodeArray(value, path, decodeElement);
    };
}

} // namespace tavrin::coding
