#pragma once

#include "platform/plist/Codec.h"

#include <QtGlobal>

namespace tavrin::fuzz {

// The most bytes a binary writer may produce for a value decoded from `inputSize` bytes. The decode
// holds at most maxDecodedPayload() of strings and data and at most four values per input byte; each
// value costs at most 40 bytes beyond its payload (a 16-byte integer with its marker, its offset and
// its reference). A rewrite larger than this means a decode expanded past its budget.
inline quint64 rewrittenSizeBound(qsizetype inputSize) {
    constexpr quint64 kValuesPerInputByte = 4;
    constexpr quint64 kBytesPerValue = 40;
    return plist::maxDecodedPayload(inputSize) + quint64(inputSize) * kValuesPerInputByte * kBytesPerValue;
}

} // namespace tavrin::fuzz
