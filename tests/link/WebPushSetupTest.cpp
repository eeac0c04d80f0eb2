/*
 * Checks that a setup message is one JSON object whose key names the case, and that decoding
 * refuses what does not fit that form. The first test goes from message to JSON and back, the
 * second feeds the decoder hand-written text.
 */
#include "link/protocol/WebPushSetup.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace tavrin::link {
namespace {

const QUuid kId(QStringLiteral("{6b2e4b39-2f1c-4a4e-9a36-0c2f51d1a0aa}"));

TEST(WebPushSetup, EncodesEachCaseUnderItsOneKey) {
    // Bytes travel as base64: 01 02 becomes "AQI=" and "sub" becomes "c3Vi". A native message
    // without a token keeps an empty object.
    const struct {
        WebPushSetup message;
        const char* json;
    } cases[] = {
        {WebPushSetup::native(std::nullopt), R"({"native":{}})"},
        {WebPushSetup::native(QByteArray("\x01\x02", 2)), R"({"native":{"token":"AQI="}})"},
        {WebPushSetup::registration(kId, "sub"),
         R"({"registration":{"data":"c3Vi","id":"6B2E4B39-2F1C-4A4E-9A36-0C2F51D1A0AA"}})"},
        {WebPushSetup::result(kId, false),
         R"({"result":{"accepted":false,"id":"6B2E4B39-2F1C-4A4E-9A36-0C2F51D1A0AA"}})"},
    };
    for (const auto& c : cases) {
        const auto json = encodeWebPushSetup(c.message);
        ASSERT_TRUE(json);
        // Compared as parsed documents, so key order and spacing do not matter.
        EXPECT_EQ(QJsonDocument::fromJson(*json), QJsonDocument::fromJson(c.json)) << c.json;
        EXPECT_EQ(decodeWebPushSetup(*json), c.message) << c.json;
    }
}

TEST(WebPushSetup, DecodingNeedsExactlyOneKnownCaseWithValidValues) {
    // Ids may be in either case but not in braces, and accepted must be a real boolean, so 1 is
    // refused. An unknown extra key is ignored, whereas a second known case is not. The last row
    // is cut short and is not JSON at all.
    const struct {
        const char* json;
        bool decodes;
    } cases[] = {
        {R"({"result":{"id":"6b2e4b39-2f1c-4a4e-9a36-0c2f51d1a0aa","accepted":true},"extra":1})", true},
        {R"({"result":{"id":"6B2E4B39-2F1C-4A4E-9A36-0C2F51D1A0AA","accepted":true},"native":{}})", false},
        {R"({})", false},
        {R"({"other":{}})", false},
        {R"({"result":{"id":"6B2E4B39-2F1C-4A4E-9A36-0C2F51D1A0AA"}})", false},
        {R"({"result":{"id":"6B2E4B39-2F1C-4A4E-9A36-0C2F51D1A0AA","accepted":1}})", false},
        {R"({"result":{"id":"{6B2E4B39-2F1C-4A4E-9A36-0C2F51D1A0AA}","accepted":true}})", false},
        {R"({"registration":{"id":"6B2E4B39-2F1C-4A4E-9A36-0C2F51D1A0AA","data":"not base64!"}})", false},
        {R"({"native":{"token":5}})", false},
        {R"({"native":[]})", false},
        {R"([1])", false},
        {R"({"native":{})", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(decodeWebPushSetup(c.json).has_value(), c.decodes) << c.json;
    }
}

} // namespace
} // namespace tavrin::link
