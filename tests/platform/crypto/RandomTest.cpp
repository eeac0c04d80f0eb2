/*
 * Checks that random bytes come in the exact count asked, zero included, and that a negative count
 * is refused.
 */
#include "platform/crypto/Random.h"

#include <gtest/gtest.h>

namespace tavrin::crypto {
namespace {

TEST(RandomBytes, GivesTheCountAsked) {
    for (const qsizetype count : {0, 1, 12, 32, 4096}) {
        SCOPED_TRACE(count);
        const auto bytes = randomBytes(count);
        ASSERT_TRUE(bytes);
        EXPECT_EQ(bytes->size(), count);
    }
    EXPECT_FALSE(randomBytes(-1));
}

TEST(RandomBytes, DrawsDiffer) {
    const auto first = randomBytes(32);
    const auto second = randomBytes(32);
    ASSERT_TRUE(first && second);
    EXPECT_NE(*first, *second);
    // Two differing draws could still include a buffer that was never filled.
    EXPECT_NE(*first, QByteArray(32, '\0'));
}

} // namespace
} // namespace tavrin::crypto
