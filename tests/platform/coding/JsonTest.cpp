/*
 * Checks the JSON writer and the strict reader against each other and against fixed texts. Doubles
 * go through expectBitExact, which writes a value as an object member, decodes it with an
 * ObjectReader and compares the 64 raw bits. Strings and integers mostly go through write and
 * parse from the test support. Inputs that must fail are given straight to toJson or fromJson,
 * because those helpers record a test failure on an error. The tests share no state, so their
 * order does not matter.
 */
#include "platform/coding/Json.h"

#include "JsonTestSupport.h"
#include "platform/coding/ObjectReader.h"
#include "platform/coding/ObjectWriter.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <random>

namespace tavrin::coding {
namespace {

using test::parse;
using test::write;

// Comparing bits tells 0.0 from -0.0, which == treats as equal.
std::uint64_t bitsOf(double value) {
    return std::bit_cast<std::uint64_t>(value);
}

// Through an object member, as messages carry doubles.
void expectBitExact(double value) {
    const QByteArray json = write(ObjectWriter().put(u"t", value).take());
    const auto decoded = decodeJson(json, [](const Value& document, const CodingPath& path) {
        return decodeObject(document, path,
                            [](ObjectReader& reader) { return reader.required<double>(u"t"); });
    });
    // ASSERT returns from this helper only, so a caller's loop still goes on to its next value.
    ASSERT_TRUE(decoded.ok()) << json.constData();
    EXPECT_EQ(bitsOf(decoded.value()), bitsOf(value)) << json.constData();
}

TEST(JsonDoubles, SpecialValuesReadBackBitExact) {
    // Values at the edges of the format. 2^53 is where doubles stop holding each whole number, and
    // at 2^63 a whole number no longer fits a signed 64-bit integer while -2^63 still does, so a
    // switch between integer and floating text would show up here.
    constexpr double limits[] = {
        0.0,
        -0.0,
        std::numeric_limits<double>::denorm_min(),
        -std::numeric_limits<double>::denorm_min(),
        std::numeric_limits<double>::min() - std::numeric_limits<double>::denorm_min(), // largest subnormal
        std::numeric_limits<double>::min(),
        std::numeric_limits<double>::max(),
        std::numeric_limits<double>::lowest(),
        std::numeric_limits<double>::epsilon(),
        1e308,
        0.1 + 0.2,
        1.0 / 3.0,
        9007199254740992.0,     // 2^53
        9007199254740994.0,     // 2^53 + 2
        9007199254740991.0,     // 2^53 - 1
        -9007199254740993.0,    // rounds to -2^53
        9223372036854775808.0,  // 2^63, just past the integer range
        -9223372036854775808.0, // -2^63, its edge
        1e20,
        123456789012345678901234567890.0,
        123456.0,
        -1.5,
        86400.123456789,
    };
    for (const double value : limits) {
        expectBitExact(value);
    }
}

TEST(JsonDoubles, RandomBitPatternsReadBackBitExact) {
    // The fixed seed gives the same sequence on each run, so a failing pattern can be reproduced.
    std::mt19937_64 random(20240611);
    int tested = 0;
    while (tested < 4000) {
        const double value = std::bit_cast<double>(random());
        // A pattern with all exponent bits set, about 1 in 2048, is a NaN or an infinity and has
        // no JSON form. It is skipped without being counted, so 4000 finite values are tested in
        // the end.
        if (!std::isfinite(value)) {
            continue;
        }
        expectBitExact(value);
        ++tested;
    }
}

TEST(JsonDoubles, NonFiniteNumbersAreAnEncodingError) {
    const struct {
        double value;
        const char* message;
    } cases[] = {
        {std::numeric_limits<double>::quiet_NaN(), "Unable to encode Double.nan directly in JSON."},
        {std::numeric_limits<double>::infinity(), "Unable to encode Double.infinity directly in JSON."},
        {-std::numeric_limits<double>::infinity(), "Unable to encode -Double.infinity directly in JSON."},
    };
    for (const auto& c : cases) {
        // The bad number sits at index 1 of an array inside two nested objects, so the expected
        // path move._1[1] needs both keys and the index. The valid 1.0 in front makes sure the
        // index is counted and not just 0.
        const Object payload = ObjectWriter().put(u"_1", Array{Value(1.0), Value(c.value)}).take();
        const auto json = toJson(ObjectWriter().put(u"move", payload).take());
        ASSERT_FALSE(json.ok());
        EXPECT_EQ(json.error().message, QLatin1StringView(c.message));
        EXPECT_EQ(json.error().path.toString(), QStringLiteral("move._1[1]"));
    }
}

TEST(JsonDoubles, IntegerLiteralsKeepAllSixtyFourBits) {
    // The two middle values are -(2^53 + 1) and 2^53 + 1, which no double can hold: the second
    // would come back as 9007199254740992. Passing therefore means that neither writing nor
    // reading went through a double.
    for (const std::int64_t value :
         {std::numeric_limits<std::int64_t>::min(), std::int64_t(-9007199254740993),
          std::int64_t(9007199254740993), std::numeric_limits<std::int64_t>::max()}) {
        const QByteArray json = write(Value(value));
        EXPECT_EQ(json, QByteArray::number(static_cast<qlonglong>(value)));
        EXPECT_EQ(parse(json).toInteger(), value);
    }
}

TEST(JsonWriter, WritesCompactSortedAndDeterministic) {
    // The keys are put in the order b, a, _0 and expected as _0, a, b, since '_' (0x5F) sorts
    // before 'a' (0x61). A default Value() is written as null.
    const Object object = ObjectWriter()
                              .put(u"b", Object())
                              .put(u"a", Array{Value(1), Value(true), Value(), Value(QStringLiteral("x"))})
                              .put(u"_0", 2.5)
                              .take();
    EXPECT_EQ(write(object), QByteArray(R"({"_0":2.5,"a":[1,true,null,"x"],"b":{}})"));
}

TEST(JsonStrings, SlashIsWrittenRawAndReadEitherWay) {
    EXPECT_EQ(write(Value(QStringLiteral("public.utf8-plain-text/a+b="))),
              QByteArray(R"("public.utf8-plain-text/a+b=")"));
    // The input holds both the escaped and the bare slash, and both must read as the same
    // character.
    EXPECT_EQ(*parse(R"("a\/b/c")").string(), QStringLiteral("a/b/c"));
}

TEST(JsonStrings, AnyTextRoundTrips) {
    // Covers characters that need an escape, ones that may stay raw such as 0x7F and U+2028, and
    // emoji that QString stores as surrogate pairs. The zero character is added as a QChar because
    // a char* text would end there. A null QString equals an empty one, so the first entry does
    // not tell them apart.
    const QString texts[] = {
        QString(),
        QStringLiteral("quote \" backslash \\ slash /"),
        QString::fromUtf8("\x01\x1f\x7f\b\f\n\r\t"),
        QString(QChar(0)) + QStringLiteral("after a zero"),
        QString::fromUtf8(
            "é ü 日本 \xe2\x80\xa8 \xf0\x9f\x98\x80 \xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x92\xbb"),
    };
    for (const QString& text : texts) {
        const QByteArray json = write(Value(text));
        EXPECT_EQ(*parse(json).string(), text) << json.constData();
    }
    // Pins the written form: U+0001 has no short escape and takes four hex digits, while the
    // newline uses its short one.
    EXPECT_EQ(write(Value(QString::fromUtf8("\x01\n"))), QByteArray(R"("\u0001\n")"));
}

TEST(JsonStrings, EscapesDecode) {
    EXPECT_EQ(*parse(R"("\u00e9\u00C9\ud83d\ude00\"\\\b\f\n\r\t\u0000")").string(),
              QString::fromUtf8("éÉ\xf0\x9f\x98\x80\"\\\b\f\n\r\t") + QChar(0));
}

TEST(JsonStrings, UnpairedSurrogateIsNotWritten) {
    // A high surrogate without its partner has no UTF-8 form, so writing must fail instead of
    // putting a replacement character in its place.
    const auto json = toJson(Value(QString(QChar(0xD800))));
    ASSERT_FALSE(json.ok());
    EXPECT_EQ(json.error().message, QStringLiteral("Unable to encode a string that is not valid Unicode."));
}

TEST(JsonReader, ReadsEveryKindOfValue) {
    const Value document = parse(" \r\n\t{\"n\": null, \"t\": true, \"f\": false, \"a\": [ -0, 1e2, 1.5E-3 ],"
                                 " \"o\": {\"k\": \"v\"}} \n");
    const Object& object = *document.object();
    EXPECT_TRUE(object.find(u"n")->isNull());
    EXPECT_EQ(object.find(u"t")->toBool(), true);
    EXPECT_EQ(object.find(u"f")->toBool(), false);
    const Array& array = *object.find(u"a")->array();
    ASSERT_EQ(array.size(), 3u);
    // The literal -0 looks like an integer, but an integer zero would lose the sign, so the bits
    // are compared.
    EXPECT_EQ(bitsOf(*array[0].toDouble()), bitsOf(-0.0));
    // Written with an exponent, 1e2 is still a whole number and can be read as an integer.
    EXPECT_EQ(array[1].toInteger(), 100);
    EXPECT_EQ(array[2].toDouble(), 1.5e-3);
    EXPECT_EQ(*object.find(u"o")->object()->find(u"k")->string(), QStringLiteral("v"));
}

TEST(JsonReader, RefusesWhatIsNotStrictJson) {
    // Some of these follow the JSON grammar and are still refused: 1e400 is beyond the largest
    // double, about 1.8e308, and a repeated key would leave it unclear which value counts. The
    // bytes C0 AF are a two-byte spelling of '/', which UTF-8 forbids.
    const QByteArray documents[] = {
        "",
        "   ",
        "{\"a\": \"\xff\"}", // not UTF-8
        "\"\xc0\xaf\"",      // overlong encoding
        "\"\xed\xa0\x80\"",  // surrogate encoded in UTF-8
        "\"\xe2\x82\"",      // truncated sequence
        "\xef\xbb\xbf{}",    // byte order mark
        "\"tab\there\"",     // unescaped control character
        R"("\ud800")",       // high surrogate alone
        R"("\ude00")",       // low surrogate alone
        R"("\ud800\u0041")", // high surrogate before a non-surrogate
        R"("\x41")",         // unknown escape
        R"("\u12G4")",       // bad hex digit
        R"("unterminated)",
        ".5",
        "1.",
        "01",
        "+1",
        "-",
        "1e",
        "1e+",
        "-.5",
        "0x10",
        "NaN",
        "Infinity",
        "-Infinity",
        "1e400",
        "-1e400", // beyond a double
        "tru",
        "nul",
        "True",
        "{} {}",
        "{}x",
        "[1,]",
        "[1 2]",
        "{\"a\":1,}",
        "{\"a\" 1}",
        "{a:1}",
        "{'a':1}",
        "{\"a\":}",
        R"({"a":1,"a":2})", // repeated key
        "[",
        "{",
        "{\"a\":",
    };
    for (const QByteArray& json : documents) {
        const auto value = fromJson(json);
        ASSERT_FALSE(value.ok()) << json.constData();
        EXPECT_EQ(value.error().kind, DecodingError::Kind::DataCorrupted);
        // Only the start of the message is fixed, so the reader is free to add detail after it.
        EXPECT_TRUE(value.error().message.startsWith(u"The given data was not valid JSON"))
            << json.constData();
    }
}

TEST(JsonReader, LimitsNesting) {
    // nested(2) gives [[]], so the text is valid at any depth and only the limit can make it fail.
    const auto nested = [](int depth) { return QByteArray(depth, '[') + QByteArray(depth, ']'); };
    EXPECT_TRUE(fromJson(nested(kMaxJsonDepth)).ok());
    EXPECT_FALSE(fromJson(nested(kMaxJsonDepth + 1)).ok());
    // Nothing closes these brackets, so the text is invalid in any case. What counts is that the
    // reader returns an error at such a depth instead of running out of stack.
    EXPECT_FALSE(fromJson(QByteArray(100000, '[')).ok());
}

} // namespace
} // namespace tavrin::coding
