#pragma once

#include "platform/plist/Codec.h"
#include "platform/plist/Value.h"

#include <QJsonValue>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

namespace tavrin::plist {

// Lets test failures show values.
void PrintTo(const Value& value, std::ostream* os);

namespace test {

struct Sample {
    std::string name;
    Value value;
};

inline void PrintTo(const Sample& sample, std::ostream* os) {
    *os << sample.name;
}

// Values covering every type and the format's size boundaries: integer widths, extended lengths,
// UTF-16 with surrogate pairs, and enough objects for 2- and 4-byte references.
const std::vector<Sample>& samples();

// The tagged JSON of plist_reference.py. Dates are given in whole microseconds, as plistlib holds
// them, unless `exactDates`.
QJsonValue tagged(const Value& value, bool exactDates = false);

// Bytes that must not decode, and why.
struct BadInput {
    const char* name;
    QByteArray bytes;
    DecodeError error;
};

// Success when `result` is a failure with `expected`.
::testing::AssertionResult failsWith(const DecodeResult& result, DecodeError expected);

// `value` with every date passed through `change`.
Value withDates(const Value& value, const std::function<double(double)>& change);

} // namespace test
} // namespace tavrin::plist
