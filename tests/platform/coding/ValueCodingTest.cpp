/*
 * Checks how single values turn into JSON values and back: UUIDs, base64 data, integers, doubles,
 * booleans and strings. Values are built in place or parsed from short JSON texts by
 * decodeFromJson, and failureOf keeps just the error so that expected failures fit in a table.
 * Decoding is always given kPath, which must come back unchanged in the errors. A wrong JSON type
 * is a TypeMismatch, null is a ValueNotFound, and the right type with unusable content is
 * DataCorrupted.
 */
#include "platform/coding/ValueCoding.h"

#include "JsonTestSupport.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <optional>

namespace tavrin::coding {
namespace {

using test::parse;

// Two levels deep, so an error that dropped or shortened the caller's path would not compare
// equal.
const CodingPath kPath = CodingPath().appending(u"offer").appending(u"id");

TEST(UuidCoding, WritesUpperCaseAndReadsAnyCase) {
    const QUuid uuid = QUuid::fromString(QStringLiteral("6ba7b810-9dad-11d1-80b4-00c04fd430c8"));
    EXPECT_EQ(*encodeUuid(uuid).string(), QStringLiteral("6BA7B810-9DAD-11D1-80B4-00C04FD430C8"));
    // Upper, lower and mixed case must all give the same id, although only upper case is written.
    for (const char* text : {"6BA7B810-9DAD-11D1-80B4-00C04FD430C8", "6ba7b810-9dad-11d1-80b4-00c04fd430c8",
                             "6Ba7B810-9dAd-11D1-80b4-00C04fD430c8"}) {
        const auto decoded = decodeUuid(Value(QString::fromLatin1(text)), kPath);
        ASSERT_TRUE(decoded.ok()) << text;
        EXPECT_EQ(decoded.value(), uuid) << text;
    }
    const QUuid random = QUuid::createUuid();
    EXPECT_EQ(decodeUuid(encodeUuid(random), kPath).value(), random);
}

TEST(UuidCoding, RefusesOtherForms) {
    // In order: braces, no hyphens, one digit too few, one too many, a hyphen one place early, a
    // letter that is not a hex digit, spaces for hyphens, and empty text. QUuid::fromString
    // accepts braces, so decodeUuid has to be stricter than that.
    for (const char* text : {"{6ba7b810-9dad-11d1-80b4-00c04fd430c8}", "6ba7b8109dad11d180b400c04fd430c8",
                             "6ba7b810-9dad-11d1-80b4-00c04fd430c", "6ba7b810-9dad-11d1-80b4-00c04fd430c8a",
                             "6ba7b81-09dad-11d1-80b4-00c04fd430c8", "6ba7b810-9dad-11d1-80b4-00c04fd430cg",
                             "6ba7b810 9dad 11d1 80b4 00c04fd430c8", ""}) {
        const auto decoded = decodeUuid(Value(QString::fromLatin1(text)), kPath);
        ASSERT_FALSE(decoded.ok()) << text;
        EXPECT_EQ(decoded.error().kind, DecodingError::Kind::DataCorrupted);
        EXPECT_EQ(decoded.error().message,
                  QStringLiteral("Attempted to decode UUID from invalid UUID string."));
        EXPECT_EQ(decoded.error().path, kPath);
    }
    // A number is the wrong JSON type, not a malformed id, so the kind differs from the cases
    // above.
    EXPECT_EQ(decodeUuid(Value(12), kPath).error().kind, DecodingError::Kind::TypeMismatch);
}

TEST(DataCoding, PaddedBase64RoundTrips) {
    // Lengths 0 to 5 cover each remainder of a division by 3, and with it no padding, one '=' and
    // two. The last sample needs its explicit length because it begins with a zero byte.
    const QByteArray samples[] = {QByteArray(),       QByteArray("A"),
                                  QByteArray("AB"),   QByteArray("ABC"),
                                  QByteArray("ABCD"), QByteArray("\x00\xff\xfe\x3e\x3f", 5)};
    for (const QByteArray& data : samples) {
        const Value encoded = encodeData(data);
        // Padded base64 comes in groups of four characters: 1 byte gives 4 characters and 4 bytes
        // give 8.
        EXPECT_EQ(encoded.string()->size() % 4, 0);
        EXPECT_EQ(decodeData(encoded, kPath).value(), data);
    }
    // The bits 11111011 11111111 split into the 6-bit values 62, 63 and 60, which are '+', '/' and
    // '8', and one '=' fills the group. This pins the standard alphabet, not the URL one with '-'
    // and '_'.
    EXPECT_EQ(*encodeData(QByteArray("\xfb\xff", 2)).string(), QStringLiteral("+/8="));
    EXPECT_EQ(*encodeData(QByteArray("AB")).string(), QStringLiteral("QUI="));
}

TEST(DataCoding, RefusesInvalidBase64) {
    // Covers missing, surplus and misplaced padding, whitespace, the URL alphabet, two encoded
    // texts joined together, and foreign characters. By default QByteArray::fromBase64 skips
    // characters it does not know, so decodeData has to be stricter than that.
    for (const char* text : {"QUI", "QU", "Q", "QUJD=", "QUI==", "QU=I", "Q===", "====", "QUJD\n", " QUJD",
                             "QU JD", "-_8=", "QUI=QUI=", "QUJD!!!!"}) {
        const auto decoded = decodeData(Value(QString::fromLatin1(text)), kPath);
        ASSERT_FALSE(decoded.ok()) << text;
        EXPECT_EQ(decoded.error().message, QStringLiteral("Encountered Data is not valid Base64."));
    }
    // This text is four characters long, so a check of the length alone would let it through. It
    // must fail because of its last character.
    EXPECT_FALSE(decodeData(Value(QString::fromUtf8("QUJé")), kPath).ok());
    EXPECT_EQ(decodeData(Value(true), kPath).error().kind, DecodingError::Kind::TypeMismatch);
}

// The text must be valid JSON even where decoding is meant to fail: parse records a test failure
// for a syntax error and goes on with a null value.
template <class T> Result<T> decodeFromJson(const char* json) {
    return decodeValue<T>(parse(json), kPath);
}

// The failure of decoding `json` as T, none when it decodes.
template <class T> std::optional<DecodingError> failureOf(const char* json) {
    const auto decoded = decodeFromJson<T>(json);
    return decoded.ok() ? std::nullopt : std::optional(decoded.error());
}

TEST(IntegerCoding, AcceptsWholeNumbersInRange) {
    EXPECT_EQ(decodeFromJson<std::uint8_t>("0").value(), 0);
    EXPECT_EQ(decodeFromJson<std::uint8_t>("255").value(), 255);
    // The value counts and not the spelling, so 255.0 here and 2.55e2 below are whole numbers that
    // fit.
    EXPECT_EQ(decodeFromJson<std::uint8_t>("255.0").value(), 255);
    EXPECT_EQ(decodeFromJson<std::uint8_t>("2.55e2").value(), 255);
    // This is read as the double -0.0, which is whole and equal to 0, so the sign does not rule
    // out an unsigned type.
    EXPECT_EQ(decodeFromJson<std::uint8_t>("-0").value(), 0);
    EXPECT_EQ(decodeFromJson<std::uint16_t>("65535").value(), 65535);
    EXPECT_EQ(decodeFromJson<std::int32_t>("-2147483648").value(), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(decodeFromJson<std::uint32_t>("4294967295").value(), std::numeric_limits<std::uint32_t>::max());
    EXPECT_EQ(decodeFromJson<std::int64_t>("-9223372036854775808").value(),
              std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(decodeFromJson<std::int64_t>("9223372036854775807").value(),
              std::numeric_limits<std::int64_t>::max());
    // 2^53 + 1 would come out as 9007199254740992 if it passed through a double.
    EXPECT_EQ(decodeFromJson<std::int64_t>("9007199254740993").value(), 9007199254740993);
    // With its exponent this is read as a double, yet nothing is lost: 10^18 is 2^18 times 5^18,
    // and 5^18 needs only 42 of the 53 bits.
    EXPECT_EQ(decodeFromJson<std::int64_t>("1e18").value(), 1000000000000000000);
}

TEST(IntegerCoding, RefusesFractionsAndOutOfRange) {
    // The message shows the number as it was read, not as it was typed: 1e300 becomes 1e+300. The
    // literal -9223372036854775809 is below the Int64 range, so it is held as a double and printed
    // as the nearest one, -9223372036854775808. It is still refused, though the printed number is
    // the lowest Int64.
    const struct {
        std::optional<DecodingError> failure;
        const char* message;
    } cases[] = {
        {failureOf<std::uint8_t>("256"), "Parsed JSON number <256> does not fit in UInt8."},
        {failureOf<std::uint8_t>("-1"), "Parsed JSON number <-1> does not fit in UInt8."},
        {failureOf<std::uint8_t>("1.5"), "Parsed JSON number <1.5> does not fit in UInt8."},
        {failureOf<std::uint8_t>("1e300"), "Parsed JSON number <1e+300> does not fit in UInt8."},
        {failureOf<std::uint16_t>("65536"), "Parsed JSON number <65536> does not fit in UInt16."},
        {failureOf<std::int32_t>("2147483648"), "Parsed JSON number <2147483648> does not fit in Int32."},
        {failureOf<std::int64_t>("9223372036854775808"),
         "Parsed JSON number <9223372036854775808> does not fit in Int64."},
        {failureOf<std::int64_t>("-9223372036854775809"),
         "Parsed JSON number <-9223372036854775808> does not fit in Int64."},
        {failureOf<std::int64_t>("0.5"), "Parsed JSON number <0.5> does not fit in Int64."},
    };
    for (const auto& c : cases) {
        // failure is empty when decoding succeeded, so the test has to stop here before the
        // members are read through it.
        ASSERT_TRUE(c.failure) << c.message;
        EXPECT_EQ(c.failure->kind, DecodingError::Kind::DataCorrupted);
        EXPECT_EQ(c.failure->message, QLatin1StringView(c.message));
        EXPECT_EQ(c.failure->path, kPath);
    }
}

TEST(ValueCoding, JsonTypesAreNotConverted) {
    // Lists the pairs that a lenient decoder would convert: true to 1, "1" to 1, 1 to true and
    // "1.5" to 1.5. The message names the requested type and the kind of value found. Null has a
    // kind of its own, so a caller can tell it from a wrong type.
    const struct {
        std::optional<DecodingError> failure;
        DecodingError::Kind kind;
        const char* message;
    } cases[] = {
        {failureOf<std::int64_t>("true"), DecodingError::Kind::TypeMismatch,
         "Expected to decode Int64 but found a bool instead."},
        {failureOf<std::uint8_t>(R"("1")"), DecodingError::Kind::TypeMismatch,
         "Expected to decode UInt8 but found a string instead."},
        {failureOf<bool>("1"), DecodingError::Kind::TypeMismatch,
         "Expected to decode Bool but found a number instead."},
        {failureOf<double>("\"1.5\""), DecodingError::Kind::TypeMismatch,
         "Expected to decode Double but found a string instead."},
        {failureOf<QString>("[]"), DecodingError::Kind::TypeMismatch,
         "Expected to decode String but found an array instead."},
        {failureOf<Object>("[]"), DecodingError::Kind::TypeMismatch,
         "Expected to decode Object but found an array instead."},
        {failureOf<Array>("{}"), DecodingError::Kind::TypeMismatch,
         "Expected to decode Array but found an object instead."},
        {failureOf<double>("null"), DecodingError::Kind::ValueNotFound,
         "Expected Double value but found null instead."},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(c.failure) << c.message;
        EXPECT_EQ(c.failure->kind, c.kind) << c.message;
        EXPECT_EQ(c.failure->message, QLatin1StringView(c.message));
    }
}

TEST(ValueCoding, DoublesAcceptIntegerLiterals) {
    // Literals without a fraction or exponent are kept as integers, so decoding a double has to
    // take both kinds of number.
    EXPECT_EQ(decodeFromJson<double>("5").value(), 5.0);
    EXPECT_EQ(decodeFromJson<double>("-7").value(), -7.0);
    // The nearest double, as reading the literal as a double would give.
    EXPECT_EQ(decodeFromJson<double>("9007199254740993").value(), 9007199254740992.0);
    // 2^64 is beyond 64-bit integers and has to be read as a double, which holds this power of two
    // exactly.
    EXPECT_EQ(decodeFromJson<double>("18446744073709551616").value(), 18446744073709551616.0);
    EXPECT_EQ(decodeFromJson<bool>("false").value(), false);
    EXPECT_EQ(decodeFromJson<QString>(R"("x")").value(), QStringLiteral("x"));
}

} // namespace
} // namespace tavrin::coding
