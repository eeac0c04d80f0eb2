/*
 * Pins down the rules of the value types that the codec tests rely on: sorted dictionaries with
 * unique keys, lookups that answer only for the stored type, integers covering both 64-bit ranges,
 * and equality by bits for reals and dates. No conversion between types is expected anywhere, so a
 * mismatch shows up as null or nullopt.
 */
#include "platform/plist/Value.h"

#include "PlistTestSupport.h"

#include <gtest/gtest.h>
#include <limits>
#include <type_traits>

namespace tavrin::plist {
namespace {

// A pointer converts implicitly to bool, so a plain bool constructor would accept "text" and store
// true.
static_assert(!std::is_constructible_v<Value, const char*>, "a string literal must not become a bool");

TEST(PlistValue, DictionaryKeepsKeysSortedAndLaterValuesWin) {
    // The key b appears twice: the later 3 replaces 1, leaving two entries, with a sorted ahead of
    // b.
    Dictionary dictionary{{QStringLiteral("b"), 1}, {QStringLiteral("a"), 2}, {QStringLiteral("b"), 3}};
    ASSERT_EQ(dictionary.size(), 2);
    EXPECT_EQ(dictionary.entries()[0].key, QStringLiteral("a"));
    EXPECT_EQ(*dictionary.value(QStringLiteral("b")), Value(3));
    EXPECT_EQ(dictionary.value(QStringLiteral("c")), nullptr);

    dictionary.insert(QStringLiteral("a"), QStringLiteral("replaced"));
    dictionary.insert(QStringLiteral("0"), true);
    // Equality doesn't depend on the order of insertion. The extra parentheses keep the macro from
    // splitting its arguments at the commas inside the braces.
    EXPECT_EQ(dictionary, (Dictionary{{QStringLiteral("b"), 3},
                                      {QStringLiteral("0"), true},
                                      {QStringLiteral("a"), QStringLiteral("replaced")}}));
    EXPECT_NE(dictionary, (Dictionary{{QStringLiteral("b"), 3}, {QStringLiteral("0"), true}}));
}

TEST(PlistValue, TypedLookupsFindOnlyTheirType) {
    // The explicit length in the bytes entry matters: without it QByteArray would stop at the
    // leading zero byte and be empty.
    const Dictionary dictionary{{QStringLiteral("text"), QStringLiteral("hello")},
                                {QStringLiteral("bytes"), QByteArray("\x00\x01", 2)},
                                {QStringLiteral("number"), 7}};
    ASSERT_NE(dictionary.string(QStringLiteral("text")), nullptr);
    EXPECT_EQ(*dictionary.string(QStringLiteral("text")), QStringLiteral("hello"));
    ASSERT_NE(dictionary.data(QStringLiteral("bytes")), nullptr);
    EXPECT_EQ(*dictionary.data(QStringLiteral("bytes")), QByteArray("\x00\x01", 2));
    ASSERT_NE(dictionary.integer(QStringLiteral("number")), nullptr);
    EXPECT_EQ(*dictionary.integer(QStringLiteral("number")), Integer(7));

    // Runs each lookup against each key, so a wrong type and a missing key are both shown to give
    // null.
    for (const char* key : {"text", "bytes", "number", "missing"}) {
        const QString name = QLatin1String(key);
        EXPECT_EQ(dictionary.string(name) != nullptr, name == u"text") << key;
        EXPECT_EQ(dictionary.data(name) != nullptr, name == u"bytes") << key;
        EXPECT_EQ(dictionary.integer(name) != nullptr, name == u"number") << key;
    }
}

TEST(PlistValue, IntegersSpanSignedAndUnsigned64Bits) {
    using Signed = std::numeric_limits<std::int64_t>;
    const auto unsignedMax = std::numeric_limits<std::uint64_t>::max();
    EXPECT_EQ(Integer(-1).toSigned(), -1);
    EXPECT_EQ(Integer(-1).toUnsigned(), std::nullopt);
    EXPECT_EQ(Integer(Signed::min()).toSigned(), Signed::min());
    // The signed maximum, 2^63 - 1, fits both ranges, while -1 fits only the signed one and 2^64 -
    // 1 only the unsigned one.
    EXPECT_EQ(Integer(Signed::max()).toUnsigned(), std::uint64_t(Signed::max()));
    EXPECT_EQ(Integer(unsignedMax).toSigned(), std::nullopt);
    EXPECT_EQ(Integer(unsignedMax).toUnsigned(), unsignedMax);
    // Same bits, different numbers.
    EXPECT_NE(Integer(-1), Integer(unsignedMax));
    // The C++ type an integer was built from leaves no trace; only the number counts.
    EXPECT_EQ(Integer(std::uint8_t(7)), Integer(7LL));
}

TEST(PlistValue, TypedAccessAnswersOnlyForItsType) {
    const Value text(QStringLiteral("7"));
    EXPECT_EQ(*text.asString(), QStringLiteral("7"));
    EXPECT_EQ(text.asData(), nullptr);
    // The text "7" is not parsed into a number.
    EXPECT_EQ(text.asInt64(), std::nullopt);

    EXPECT_EQ(Value(7).asInt64(), 7);
    EXPECT_EQ(Value(true).asInt64(), std::nullopt);
    EXPECT_EQ(Value(1).asBool(), std::nullopt);
    EXPECT_EQ(Value(1.0).asInt64(), std::nullopt);
    EXPECT_EQ(Value(Date{1}).asReal(), std::nullopt);
    EXPECT_EQ(Value(1.0).asDate(), std::nullopt);

    // Such a value is still an integer, but asInt64() can't represent it; callers that must accept
    // the upper range go through asInteger() and toUnsigned().
    const Value huge(std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(huge.asInt64(), std::nullopt);
    ASSERT_NE(huge.asInteger(), nullptr);
    EXPECT_EQ(huge.asInteger()->toUnsigned(), std::numeric_limits<std::uint64_t>::max());
}

// Ordinary double comparison says the opposite: NaN differs from itself and 0.0 equals -0.0.
// Comparing bits lets round-trip tests use EXPECT_EQ on samples with NaN and notice a lost sign.
// The last check shows that the rule also holds inside containers.
TEST(PlistValue, RealsAndDatesCompareByTheirBits) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(Value(nan), Value(nan));
    EXPECT_NE(Value(0.0), Value(-0.0));
    EXPECT_EQ(Value(Date{nan}), Value(Date{nan}));
    EXPECT_NE(Value(Date{0.0}), Value(Date{-0.0}));
    EXPECT_NE(Value(Date{1.0}), Value(1.0));
    EXPECT_EQ(Value(Array{nan}), Value(Array{nan}));
}

} // namespace
} // namespace tavrin::plist
