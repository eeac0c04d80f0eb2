/*
 * Checks how clipboard messages become JSON and come back, and the limits on the previews they may
 * carry. The factory functions of ClipboardMessage build the inputs, the encoder turns each into
 * an object with a single case key, and the decoder must give back an equal message. Separate
 * tables pin the exact bytes written and what the decoder tolerates or refuses. The last tests
 * leave JSON aside and check preview sizes, drag equality and the parsing of raw names. The tests
 * share only constants and two sample builders, so they can run in any order.
 */
#include "link/clipboard/ClipboardMessage.h"
#include "platform/coding/Json.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <gtest/gtest.h>

namespace tavrin::link {
namespace {

// Written here in lowercase, while the wire forms below expect uppercase, so encoding has to
// change the case.
const QUuid kID = QUuid::fromString(u"0f6a2c1e-9b3d-4e5f-8a7b-1c2d3e4f5a6b");
// Differs from kID in the first byte only, which is enough for a mix-up of the two ids to break
// equality.
const QUuid kOther = QUuid::fromString(u"aa6a2c1e-9b3d-4e5f-8a7b-1c2d3e4f5a6b");
// Five different finite numbers, so two fields swapped on one side of the coding would show.
const TavrinFilePreview::Pose kPose{0.25, 0.75, 106, 1.35, -3.5};

// Two items, the first with two representations, so that both levels of nesting are exercised. The
// explicit length 3 keeps the trailing zero byte, which would otherwise end the C string early.
ClipboardContents sampleContents() {
    return {{{QStringLiteral("public.utf8-plain-text"), QByteArray("hello")},
             {QStringLiteral("public.png"), QByteArray("\xff\xff\x00", 3)}},
            {{QStringLiteral("public.url"), QByteArray("https://example.com/a")}}};
}

ClipboardPreview samplePreview() {
    // Carries both optionals; the rows that pass no preview cover their absence.
    return {ClipboardPreview::Kind::Image, QStringLiteral("cat"), QByteArray("\x89PNG", 4)};
}

TEST(ClipboardMessage, EveryCaseRoundTripsAsOneCaseKey) {
    // Messages with optional parts appear both with and without them, because an absent value must
    // survive the round trip as absent.
    const struct {
        const char* key;
        ClipboardMessage message;
    } cases[] = {
        {"request", ClipboardMessage::request(kID)},
        {"shortcutCopy", ClipboardMessage::shortcutCopy(kID)},
        {"shortcutContents", ClipboardMessage::shortcutContents(kID, sampleContents())},
        {"shortcutContents", ClipboardMessage::shortcutContents(kID, std::nullopt)},
        {"contents", ClipboardMessage::contentsOf(kID, sampleContents())},
        {"receipt", ClipboardMessage::receipt(kID, true)},
        {"offerRequest", ClipboardMessage::offerRequest(kOther, 2)},
        {"offerRequest", ClipboardMessage::offerRequest(std::nullopt, std::nullopt)},
        {"offer", ClipboardMessage::offerOf(ClipboardOffer{kOther, samplePreview()})},
        {"offer", ClipboardMessage::offerOf(std::nullopt)},
        {"dragBegin", ClipboardMessage::dragBegin(kID, ClipboardDirection::ToMac, samplePreview(), std::nullopt)},
        {"dragBegin", ClipboardMessage::dragBegin(kID, ClipboardDirection::ToPhone, std::nullopt, kOther)},
        {"dragMove", ClipboardMessage::dragMove(kID, 0.5, kPose)},
        {"dragCancel", ClipboardMessage::dragCancel(kID)},
        {"dragDrop", ClipboardMessage::dragDrop(kID, sampleContents())},
        {"dragDrop", ClipboardMessage::dragDrop(kID, std::nullopt)},
        {"dragContents", ClipboardMessage::dragContents(kID, sampleContents())},
        {"dragReceipt", ClipboardMessage::dragReceipt(kID, true, 1234.5)},
        {"dragReceipt", ClipboardMessage::dragReceipt(kID, false, std::nullopt)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        const auto json = encodeClipboardMessage(c.message);
        ASSERT_TRUE(json);
        const QJsonObject object = QJsonDocument::fromJson(*json).object();
        // Comparing the whole key list also rules out a second outer key next to the expected one.
        EXPECT_EQ(object.keys(), QStringList{QString::fromLatin1(c.key)});
        // Absent optionals must be left out, not written as null. Searching the raw bytes works
        // because no sample value contains that word.
        EXPECT_FALSE(json->contains("null"));
        const auto decoded = decodeClipboardMessage(*json);
        // A failed ASSERT leaves the whole test, so value() is never read from a failed decode,
        // but the remaining rows are then skipped too.
        ASSERT_TRUE(decoded) << decoded.error().message.toStdString();
        EXPECT_EQ(decoded.value(), c.message);
    }
}

TEST(ClipboardMessage, WireForms) {
    // These strings are compared byte for byte, so key order, spacing and letter case are part of
    // the format. Bytes ff ff, for example, become "//8=": the slashes get no backslash and the
    // padding stays.
    const struct {
        const char* name;
        ClipboardMessage message;
        QByteArray json;
    } cases[] = {
        {"a cancelled drag", ClipboardMessage::dragCancel(kID),
         R"({"dragCancel":{"_0":"0F6A2C1E-9B3D-4E5F-8A7B-1C2D3E4F5A6B"}})"},
        {"the phone's offer request without a shown offer", ClipboardMessage::offerRequest(std::nullopt, 2),
         R"({"offerRequest":{"presentationVersion":2}})"},
        {"an unsaved drag receipt", ClipboardMessage::dragReceipt(kID, false, std::nullopt),
         R"({"dragReceipt":{"_0":"0F6A2C1E-9B3D-4E5F-8A7B-1C2D3E4F5A6B","_1":false}})"},
        {"slashes unescaped in base64 and padding kept",
         ClipboardMessage::contentsOf(kID, {{{QStringLiteral("public.png"), QByteArray("\xff\xff", 2)}}}),
         R"({"contents":{"_0":"0F6A2C1E-9B3D-4E5F-8A7B-1C2D3E4F5A6B","_1":[{"public.png":"//8="}]}})"},
        {"a preview without its optionals", ClipboardMessage::offerOf(ClipboardOffer{kID, {}}),
         R"({"offer":{"_0":{"id":"0F6A2C1E-9B3D-4E5F-8A7B-1C2D3E4F5A6B","preview":{"kind":"text"}}}})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(encodeClipboardMessage(c.message), c.json);
    }
}

TEST(ClipboardMessage, DecodingTakesExactlyOneCaseKey) {
    // The quotes belong to the value, so it can be spliced into the JSON as a complete string.
    const QByteArray id = R"("0F6A2C1E-9B3D-4E5F-8A7B-1C2D3E4F5A6B")";
    const struct {
        const char* name;
        QByteArray json;
        std::optional<ClipboardMessage> expected; // nothing: fails
        // Null leaves the message unchecked, so such rows require only that decoding fails.
        const char* error = nullptr;
    } cases[] = {
        {"an empty offer is no offer", R"({"offer":{}})", ClipboardMessage::offerOf(std::nullopt)},
        {"other outer keys are ignored", R"({"request":{"_0":)" + id + R"(},"hello":1})",
         ClipboardMessage::request(kID)},
        {"unknown payload keys are ignored", R"({"dragCancel":{"_0":)" + id + R"(,"_9":true}})",
         ClipboardMessage::dragCancel(kID)},
        {"null is absent", R"({"dragDrop":{"_0":)" + id + R"(,"_1":null}})",
         ClipboardMessage::dragDrop(kID, std::nullopt)},
        {"two case keys", R"({"request":{"_0":)" + id + R"(},"dragCancel":{"_0":)" + id + "}}", std::nullopt,
         "Invalid number of keys found, expected one."},
        {"no case key", R"({"hello":{}})", std::nullopt, "Invalid number of keys found, expected one."},
        {"a missing required key", R"({"receipt":{"_0":)" + id + "}}", std::nullopt},
        {"an unknown kind", R"({"offer":{"_0":{"id":)" + id + R"(,"preview":{"kind":"video"}}}})", std::nullopt},
        {"an unknown direction", R"({"dragBegin":{"_0":)" + id + R"(,"_1":"sideways"}})", std::nullopt},
        {"item values that are not base64", R"({"contents":{"_0":)" + id + R"(,"_1":[{"public.png":"*"}]}})",
         std::nullopt},
        {"a pull that is no number", R"({"dragMove":{"_0":)" + id + R"(,"_1":"x","_2":{}}})", std::nullopt},
        {"not JSON", "{", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto decoded = decodeClipboardMessage(c.json);
        // An expected message means decoding must succeed. Unknown outer keys do not count:
        // "hello" beside "request" passes, while "hello" alone leaves zero case keys and fails.
        if (c.expected) {
            ASSERT_TRUE(decoded) << decoded.error().message.toStdString();
            EXPECT_EQ(decoded.value(), *c.expected);
        } else {
            // error() is read only once the failure is certain.
            ASSERT_FALSE(decoded);
            if (c.error) {
                EXPECT_EQ(decoded.error().message, QString::fromLatin1(c.error));
            }
        }
    }
}

// JSON has no notation for NaN or infinity, so encoding must fail as a whole, whether the bad
// number is a direct value or sits inside the pose.
TEST(ClipboardMessage, NumbersThatAreNotFiniteAreNotEncoded) {
    EXPECT_FALSE(encodeClipboardMessage(ClipboardMessage::dragMove(kID, NAN, kPose)));
    EXPECT_FALSE(encodeClipboardMessage(ClipboardMessage::dragReceipt(kID, true, INFINITY)));
    TavrinFilePreview::Pose pose = kPose;
    pose.angle = -INFINITY;
    EXPECT_FALSE(encodeClipboardMessage(ClipboardMessage::dragMove(kID, 0.5, pose)));
}

// The text limit counts UTF-8 bytes, not characters. U+00E9 takes two bytes, so 255 of them plus
// "ab" make 512 and pass, while "abc" makes 513 and fails.
TEST(ClipboardPreview, ValidityLimitsAtTheirEdges) {
    using Kind = ClipboardPreview::Kind;
    const struct {
        const char* name;
        ClipboardPreview preview;
        bool valid;
    } cases[] = {
        {"nothing", {Kind::Document, std::nullopt, std::nullopt}, true},
        {"512 bytes of text", {Kind::Text, QString(512, u'a'), std::nullopt}, true},
        {"513 bytes of text", {Kind::Text, QString(513, u'a'), std::nullopt}, false},
        {"256 two-byte characters", {Kind::Text, QString(256, QChar(0xE9)), std::nullopt}, true},
        {"255 two-byte characters and two ASCII", {Kind::Text, QString(255, QChar(0xE9)) + QStringLiteral("ab"), std::nullopt},
         true},
        {"255 two-byte characters and three ASCII",
         {Kind::Text, QString(255, QChar(0xE9)) + QStringLiteral("abc"), std::nullopt}, false},
        {"an image of 786,432 bytes", {Kind::Image, std::nullopt, QByteArray(786432, 'x')}, true},
        {"an image of 786,433 bytes", {Kind::Image, std::nullopt, QByteArray(786433, 'x')}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.preview.isValid(), c.valid);
    }
    // The extra parentheses keep the preprocessor from splitting the braced list at its commas
    // into several macro arguments.
    EXPECT_TRUE((ClipboardPreview{Kind::Document, {}, {}}.isMedia()));
    EXPECT_FALSE((ClipboardPreview{Kind::Link, {}, {}}.isMedia()));
}

TEST(ClipboardDrag, DragsDifferingOnlyInReleaseAreNotEqual) {
    ClipboardDrag drag{kID, ClipboardDirection::ToMac, {}, std::nullopt, 1.0, kPose, 0.2, std::nullopt, std::nullopt};
    ClipboardDrag released = drag;
    released.releasedAt = 2.0;
    EXPECT_EQ(drag, drag);
    EXPECT_NE(drag, released);
    // NaN is unequal to itself, so a drag holding one does not even equal itself; code that
    // compares drags to detect a change would see one every time.
    drag.pull = NAN;
    EXPECT_NE(drag, drag);
    EXPECT_EQ(clipboardDirectionFromRaw(u"toPhone"), ClipboardDirection::ToPhone);
    // An unrecognised name, here one with a capital letter, gives nothing instead of a default
    // kind.
    EXPECT_EQ(clipboardKindFromRaw(u"Link"), std::nullopt);
}

} // namespace
} // namespace tavrin::link
