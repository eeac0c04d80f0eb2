/*
 * Sends a sample record through ObjectWriter and ObjectReader and pins how decoding failures are
 * reported. encodeRecord builds an Object, decodeRecord reads the same keys back, and
 * decodeRecordJson does so from JSON text. The reader keeps its first failure and lets later reads
 * go on with default values, so a decoding lambda needs no checks between fields. The error then
 * comes out at the end, with the path to the place where it arose.
 */
#include "JsonTestSupport.h"
#include "platform/coding/ObjectReader.h"
#include "platform/coding/ObjectWriter.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

namespace tavrin::coding {
namespace {

using test::parse;
using test::write;

// A record with every kind of field, as a file header or a trial state would have.
struct Record {
    QString name;
    std::int64_t size = 0;
    // An empty optional differs from one that holds an empty value: a null QUuid or a zero-length
    // image is written and comes back as present.
    std::optional<QUuid> previewID;
    std::optional<bool> final;
    std::optional<QByteArray> image;
    std::optional<double> releasedAt;
    std::vector<std::uint8_t> heights;

    // Compares field by field with ==, under which 0.0 and -0.0 are equal. The bit-exact check of
    // doubles is in the JsonDoubles tests.
    bool operator==(const Record&) const = default;
};

// The keys must match those in decodeRecord. Optionals are handed over as they are, and put leaves
// out the key when there is no value.
Object encodeRecord(const Record& record) {
    Array heights;
    for (const auto height : record.heights) {
        heights.emplace_back(height);
    }
    return ObjectWriter()
        .put(u"name", record.name)
        .put(u"size", record.size)
        .put(u"previewID", record.previewID)
        .put(u"final", record.final)
        .put(u"image", record.image)
        .put(u"releasedAt", record.releasedAt)
        .put(u"heights", std::move(heights))
        .take();
}

Result<Record> decodeRecord(const Value& value, const CodingPath& path) {
    return decodeObject(value, path, [](ObjectReader& reader) {
        // The elements of a braced list are evaluated from left to right, so this order decides
        // which failure comes first: with a bad name and a bad size, the error is about name. The
        // order must also follow the members of Record.
        return Record{
            reader.required<QString>(u"name"),
            reader.required<std::int64_t>(u"size"),
            reader.optional<QUuid>(u"previewID"),
            reader.optional<bool>(u"final"),
            reader.optional<QByteArray>(u"image"),
            reader.optional<double>(u"releasedAt"),
            reader.required(u"heights", arrayOf(&decodeValue<std::uint8_t>)),
        };
    });
}

// The path starts out empty here, so paths in errors are relative to the top of the document.
Result<Record> decodeRecordJson(QByteArrayView json) {
    return decodeJson(json, decodeRecord);
}

TEST(ObjectCoding, RecordsRoundTrip) {
    // The first record leaves each optional empty, the second sets them to ordinary values and the
    // third to empty or extreme ones. The size 9007199254740993 is 2^53 + 1, which would change if
    // it passed through a double. The image bytes need an explicit length because they begin with
    // a zero.
    const Record records[] = {
        {QStringLiteral("a/b.txt"), 0, std::nullopt, std::nullopt, std::nullopt, std::nullopt, {}},
        {QString::fromUtf8("日本.pdf"),
         9007199254740993,
         QUuid::createUuid(),
         false,
         QByteArray("\x00\x01", 2),
         -0.0,
         {0, 128, 255}},
        {QString(), -1, QUuid(), true, QByteArray(), 1e-300, {7}},
    };
    for (const Record& record : records) {
        const QByteArray json = write(encodeRecord(record));
        const auto decoded = decodeRecordJson(json);
        ASSERT_TRUE(decoded.ok()) << json.constData();
        EXPECT_EQ(decoded.value(), record) << json.constData();
    }
}

TEST(ObjectCoding, AbsentOptionalsAreLeftOut) {
    const Record record{QStringLiteral("n"), 3, std::nullopt, std::nullopt, std::nullopt, std::nullopt, {}};
    // The four optional keys are missing altogether, not written as null. An empty heights still
    // appears, because reading requires that key.
    EXPECT_EQ(write(encodeRecord(record)), QByteArray(R"({"heights":[],"name":"n","size":3})"));
}

TEST(ObjectCoding, NullOrMissingOptionalsAreAbsentAndUnknownKeysIgnored) {
    // previewID and final are null while image is missing, and both forms must read as no value.
    // The unknown key holds nested content, so a whole subtree has to be ignored.
    const auto decoded = decodeRecordJson(
        R"({"name":"n","size":3,"heights":[],"previewID":null,"final":null,"extra":{"deep":[1]}})");
    ASSERT_TRUE(decoded.ok());
    EXPECT_EQ(decoded->previewID, std::nullopt);
    EXPECT_EQ(decoded->final, std::nullopt);
    EXPECT_EQ(decoded->image, std::nullopt);
}

TEST(ObjectCoding, FailuresNameTheirKeyAndPath) {
    // A path leads to the offending value. A missing key has no value, so its path stops at the
    // enclosing object, which is the empty path at the top, and the message names the key. In
    // [1,2,256] the bad element is the third, hence heights[2].
    const struct {
        const char* json;
        DecodingError::Kind kind;
        const char* path;
        const char* message;
    } cases[] = {
        {R"({"size":3,"heights":[]})", DecodingError::Kind::KeyNotFound, "",
         "No value associated with key \"name\"."},
        {R"({"name":null,"size":3,"heights":[]})", DecodingError::Kind::ValueNotFound, "name",
         "Expected String value but found null instead."},
        {R"({"name":"n","size":1.5,"heights":[]})", DecodingError::Kind::DataCorrupted, "size",
         "Parsed JSON number <1.5> does not fit in Int64."},
        {R"({"name":"n","size":3,"heights":[],"final":1})", DecodingError::Kind::TypeMismatch, "final",
         "Expected to decode Bool but found a number instead."},
        {R"({"name":"n","size":3,"heights":[],"previewID":"nope"})", DecodingError::Kind::DataCorrupted,
         "previewID", "Attempted to decode UUID from invalid UUID string."},
        {R"({"name":"n","size":3,"heights":[1,2,256]})", DecodingError::Kind::DataCorrupted, "heights[2]",
         "Parsed JSON number <256> does not fit in UInt8."},
        {R"({"name":"n","size":3,"heights":{}})", DecodingError::Kind::TypeMismatch, "heights",
         "Expected to decode Array but found an object instead."},
        // The first failure is the one reported.
        {R"({"name":7,"size":"3","heights":[]})", DecodingError::Kind::TypeMismatch, "name",
         "Expected to decode String but found a number instead."},
        {R"([])", DecodingError::Kind::TypeMismatch, "",
         "Expected to decode Object but found an array instead."},
    };
    for (const auto& c : cases) {
        const auto decoded = decodeRecordJson(c.json);
        ASSERT_FALSE(decoded.ok()) << c.json;
        EXPECT_EQ(decoded.error().kind, c.kind) << c.json;
        EXPECT_EQ(decoded.error().path.toString(), QLatin1StringView(c.path)) << c.json;
        EXPECT_EQ(decoded.error().message, QLatin1StringView(c.message)) << c.json;
    }
}

TEST(ObjectCoding, NestedFailuresCarryTheWholePath) {
    // The first record is valid and the second lacks size, so the path must hold the array's key
    // and the index 1 added by arrayOf.
    const Value document =
        parse(R"({"records":[{"name":"a","size":1,"heights":[]},{"name":"b","heights":[]}]})");
    const auto decoded = decodeObject(document, CodingPath(), [](ObjectReader& reader) {
        return reader.required(u"records", arrayOf(decodeRecord));
    });
    ASSERT_FALSE(decoded.ok());
    // description puts the path and the message together in one text.
    EXPECT_EQ(decoded.error().description(),
              QStringLiteral("at records[1]: No value associated with key \"size\"."));
}

TEST(ObjectCoding, CallerFailuresStopLaterReads) {
    const Value document = parse(R"({"kind":"sideways","size":"x"})");
    // The reader is used directly here, without decodeObject, so the test itself has to call
    // finish to get the result. The starting path _0 must appear in front of the key in the error.
    ObjectReader reader(*document.object(), CodingPath().appending(u"_0"));
    // The text is a valid string, so the reader accepts it. Only the caller knows which words are
    // allowed and has to report the failure itself.
    if (reader.required<QString>(u"kind") != QStringLiteral("text")) {
        reader.fail(
            DecodingError::dataCorrupted(reader.path().appending(u"kind"), QStringLiteral("Unknown kind")));
    }
    // Reading "x" as an integer would be a type mismatch, but after fail the reader returns 0 and
    // keeps the earlier error.
    EXPECT_EQ(reader.required<std::int64_t>(u"size"), 0);
    // The argument is the value to return on success. It is dropped here because a failure was
    // recorded.
    const auto result = reader.finish(1);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().description(), QStringLiteral("at _0.kind: Unknown kind"));
}

} // namespace
} // namespace tavrin::coding
