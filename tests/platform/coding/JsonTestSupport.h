#pragma once

#include "platform/coding/Json.h"

#include <gtest/gtest.h>

namespace tavrin::coding::test {

// A document the test knows to be valid.
inline Value parse(QByteArrayView json) {
    auto value = fromJson(json);
    EXPECT_TRUE(value.ok()) << qPrintable(value.ok() ? QString() : value.error().description());
    return value.ok() ? value.value() : Value();
}

// A value the test knows to be writable.
inline QByteArray write(const Value& value) {
    auto json = toJson(value);
    EXPECT_TRUE(json.ok()) << qPrintable(json.ok() ? QString() : json.error().description());
    return json.ok() ? json.value() : QByteArray();
}

} // namespace tavrin::coding::test
