/*
 * Checks the JSON header that announces a file: which fields are written, what the decoder accepts
 * and how long a header may be. encodeFileHeader and decodeFileHeader both return an optional, so
 * a refusal is an empty result. The cases run them against literal JSON and against each other.
 */
#include "link/transfer/FileHeader.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

namespace tavrin::link {
namespace {

// Written in lower case here but expected in upper case in the JSON, so the test also fixes the
// case the encoder writes.
const QUuid kPreview(QStringLiteral("6b2e4b39-2f1c-4a4e-9a36-0c2f51d1a0aa"));
const QUuid kItem(QStringLiteral("00000000-0000-4000-8000-000000000001"));

TEST(FileHeader, EncodesThePresentFieldsAndReadsThemBack) {
    const struct {
        // The second size is 2^53 + 1, the first whole number a double cannot hold. Passed through
        // a double it would come back as 9007199254740992.
        FileHeader header;
        const char* json;
    } cases[] = {
        {{QStringLiteral("a.txt"), 0, std::nullopt, std::nullopt, std::nullopt},
         R"({"name":"a.txt","size":0})"},
        {{QStringLiteral("../x:y"), 9'007'199'254'740'993, kPreview, false, kItem},
         R"({"final":false,"itemID":"00000000-0000-4000-8000-000000000001","name":"../x:y",
             "previewID":"6B2E4B39-2F1C-4A4E-9A36-0C2F51D1A0AA","size":9007199254740993})"},
    };
    for (const auto& c : cases) {
        const auto json = encodeFileHeader(c.header);
        ASSERT_TRUE(json);
        // Parsed documents are compared, so key order and white space do not matter.
        EXPECT_EQ(QJsonDocument::fromJson(*json), QJsonDocument::fromJson(c.json)) << json->constData();
        EXPECT_EQ(decodeFileHeader(*json), c.header);
    }
}

// Unknown keys are ignored and null counts as absent, but a present field of the wrong type fails
// the whole header. 1e19 is refused because a signed 64-bit integer ends near 9.22e18.
TEST(FileHeader, DecodingNeedsANameAndASizeOfTheRightTypes) {
    const struct {
        QByteArray json;
        bool decodes;
    } cases[] = {
        {R"({"size":1,"name":"a","extra":[1]})", true},
        {R"({"name":"a","size":1,"final":null,"itemID":null})", true},
        {R"({"name":"a","size":-1})", true}, // the receiver applies its own minimum
        {R"({"size":1})", false},
        {R"({"name":"a"})", false},
        {R"({"name":1,"size":1})", false},
        {R"({"name":"a","size":"1"})", false},
        {R"({"name":"a","size":1.5})", false},
        {R"({"name":"a","size":1e19})", false},
        {R"({"name":"a","size":1,"final":"yes"})", false},
        {R"({"name":"a","size":1,"previewID":"not a uuid"})", false},
        {R"(["a",1])", false},
        {R"({"name":"a","size":1)", false},
        {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(decodeFileHeader(c.json).has_value(), c.decodes) << c.json.constData();
    }
}

TEST(FileHeader, AbsentFinalMeansASingleFile) {
    const auto header = decodeFileHeader(R"({"name":"a","size":1})");
    ASSERT_TRUE(header);
    EXPECT_TRUE(header->isFinal());
    EXPECT_FALSE(decodeFileHeader(R"({"name":"a","size":1,"final":false})")->isFinal());
}

TEST(FileHeader, TheEncodedHeaderStaysWithin4096Bytes) {
    // {"name":"…","size":0} has 20 bytes around the name.
    FileHeader header{QString(4076, u'a'), 0, std::nullopt, std::nullopt, std::nullopt};
    const auto longest = encodeFileHeader(header);
    // 20 + 4076 is exactly 4096.
    ASSERT_TRUE(longest);
    EXPECT_EQ(longest->size(), 4096);
    EXPECT_TRUE(decodeFileHeader(*longest));

    // One more letter makes 4097 bytes: the encoder gives nothing instead of cutting the name, and
    // the decoder holds to the same limit.
    header.name.append(u'a');
    EXPECT_FALSE(encodeFileHeader(header));
    EXPECT_FALSE(decodeFileHeader(R"({"name":")" + QByteArray(4077, 'a') + R"(","size":0})"));
}

} // namespace
} // namespace tavrin::link
