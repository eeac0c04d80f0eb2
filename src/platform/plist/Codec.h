#pragma once

#include "platform/plist/Value.h"

#include <QByteArray>
#include <QString>
#include <utility>
#include <variant>

namespace tavrin::plist {

// Why bytes did not decode. Every failure of hostile or damaged input is one of these; nothing throws.
enum class DecodeError {
    NotPropertyList, // neither encoding
    Malformed,       // broken structure: header, trailer, offsets, lengths, references or markup
    Unsupported,     // a valid object of a kind we do not hold (sets, UIDs, nulls, integers beyond 64 bits)
    TooDeep,         // containers nested beyond kMaxDepth
    Cycle,           // a container that contains itself
    TooLarge,        // shared objects that expand far beyond the input's size
};

QString description(DecodeError error);

// Containers nested deeper than this do not decode.
inline constexpr int kMaxDepth = 512;

// The most string and data bytes a binary file of `inputSize` bytes may decode to, counting a shared
// object once per reference. Real files share short keys and names a few times over; a file that
// would expand further is refused as TooLarge.
inline constexpr quint64 maxDecodedPayload(qsizetype inputSize) {
    return quint64(inputSize) * 64 + (quint64(1) << 20);
}

// A decoded value or the reason there is none.
class DecodeResult {
public:
    DecodeResult(Value value) : state_(std::move(value)) {}
    DecodeResult(DecodeError error) : state_(error) {}

    bool ok() const { return std::holds_alternative<Value>(state_); }
    explicit operator bool() const { return ok(); }
    // Only when ok().
    const Value& value() const { return std::get<Value>(state_); }
    // Only when !ok().
    DecodeError error() const { return std::get<DecodeError>(state_); }

private:
    std::variant<Value, DecodeError> state_;
};

// The binary format ("bplist00"). Integers are written in the fewest bytes (negative ones in 8, those
// above INT64_MAX in 16), strings as ASCII when they can be and UTF-16 otherwise, reals and dates as
// 8-byte doubles. Nothing is shared between equal objects.
QByteArray encodeBinary(const Value& value);
DecodeResult decodeBinary(const QByteArray& bytes);

// The XML format, for reading only.
DecodeResult decodeXml(const QByteArray& bytes);

// Either format, told apart by the binary header.
DecodeResult decode(const QByteArray& bytes);

} // namespace tavrin::plist
