/*
 * Checks the JSON form of preview messages and the limits on what is sent and accepted. Each
 * message is an object with one key naming its case, whose payload uses _0, _1 and so on for
 * unnamed values and plain names for the others. encodePreviewMessage and decodePreviewMessage
 * both return an optional, empty when a message is malformed or too large. Pictures and item lists
 * have further limits of their own: previewItemsForSending trims a list to fit them, and
 * acceptsPreviewItems checks them on arrival.
 */
#include "link/presence/PreviewMessage.h"

#include <QJsonDocument>
#include <cmath>
#include <gtest/gtest.h>

namespace tavrin::link {
namespace {

using Item = TavrinFilePreview::Item;

// Written in lower case here, while the encoded form uses upper case.
const QUuid kPreview(QStringLiteral("6b2e4b39-2f1c-4a4e-9a36-0c2f51d1a0aa"));
const QUuid kItem(QStringLiteral("00000000-0000-4000-8000-000000000001"));
// In the order y, fraction, width, aspect, angle, as the first expected JSON shows.
const TavrinFilePreview::Pose kPose{0.5, -0.25, 136, 1.5, -15};

Item item(const QString& name, std::optional<QByteArray> image = std::nullopt) {
    return Item{kItem, name, false, std::move(image)};
}

TEST(PreviewMessage, EveryCaseEncodesUnderItsNameAndReadsBackEqual) {
    // A null json means that only the round trip is checked. Those rows cover variants such as a
    // missing optional, an empty picture or an empty list.
    const struct {
        PreviewMessage message;
        const char* json;
    } cases[] = {
        {PreviewMessage::posed(kPreview, kPose, 12.5, std::nullopt),
         R"({"pose":{"_0":"6B2E4B39-2F1C-4A4E-9A36-0C2F51D1A0AA",
             "_1":{"y":0.5,"fraction":-0.25,"width":136,"aspect":1.5,"angle":-15},"releasedAt":12.5}})"},
        {PreviewMessage::posed(kPreview, kPose, std::nullopt, 3), nullptr},
        {PreviewMessage::picture(kPreview, QByteArray("\xFF\xD8", 2)),
         R"({"image":{"_0":"6B2E4B39-2F1C-4A4E-9A36-0C2F51D1A0AA","_1":"/9g="}})"},
        {PreviewMessage::picture(kPreview, {}), nullptr},
        {PreviewMessage::itemList(kPreview, {Item{kItem, QStringLiteral("a.mov"), true, std::nullopt}},
                                  false),
         R"({"items":{"_0":"6B2E4B39-2F1C-4A4E-9A36-0C2F51D1A0AA","photosOnly":false,
             "_1":[{"id":"00000000-0000-4000-8000-000000000001","name":"a.mov","isPhoto":true}]}})"},
        {PreviewMessage::itemList(kPreview, {}, std::nullopt), nullptr},
        {PreviewMessage::itemList(kPreview, {item(QStringLiteral("b"), QByteArray("x"))}, true), nullptr},
        {PreviewMessage::itemPicture(kPreview, kItem, "png"),
         R"({"itemImage":{"_0":"6B2E4B39-2F1C-4A4E-9A36-0C2F51D1A0AA",
             "_1":"00000000-0000-4000-8000-000000000001","_2":"cG5n"}})"},
        {PreviewMessage::clear(kPreview), R"({"clear":{"_0":"6B2E4B39-2F1C-4A4E-9A36-0C2F51D1A0AA"}})"},
        {PreviewMessage::clockRequest(1234.5), R"({"clockRequest":{"_0":1234.5}})"},
        {PreviewMessage::clockReply(1234.5, 99.25), R"({"clockReply":{"sentAt":1234.5,"macTime":99.25}})"},
    };
    for (const auto& c : cases) {
        const auto json = encodePreviewMessage(c.message);
        ASSERT_TRUE(json);
        if (c.json) {
            // Compares parsed documents, so spacing and the order of keys do not matter.
            EXPECT_EQ(QJsonDocument::fromJson(*json), QJsonDocument::fromJson(c.json)) << json->constData();
        }
        EXPECT_EQ(decodePreviewMessage(*json), c.message) << json->constData();
    }
}

TEST(PreviewMessage, DecodingNeedsExactlyOneCaseWithItsPayload) {
    const QByteArray id = R"("6B2E4B39-2F1C-4A4E-9A36-0C2F51D1A0AA")";
    const QByteArray pose = R"({"y":0.5,"fraction":0,"width":100,"aspect":1,"angle":0})";
    // Unknown keys are ignored, beside the case and inside its payload, and null counts as absent
    // for an optional value. Two known cases together are refused, and so are a missing field, a
    // malformed id and a value of the wrong type, such as "1" or true for a number.
    const struct {
        QByteArray json;
        bool decodes;
    } cases[] = {
        {R"({"clear":{"_0":)" + id + R"(},"other":1})", true},
        {R"({"clear":{"_0":)" + id + R"(,"extra":true}})", true},
        {R"({"pose":{"_0":)" + id + R"(,"_1":)" + pose + R"(,"sentAt":null}})", true},
        {R"({"clear":{"_0":)" + id + R"(},"pose":{"_0":)" + id + R"(,"_1":)" + pose + "}}", false},
        {"{}", false},
        {R"({"pose":{"_0":)" + id + R"(,"_1":{"y":0.5,"fraction":0,"width":100,"aspect":1}}})", false},
        {R"({"pose":{"_0":)" + id + R"(,"_1":)" + pose + R"(,"releasedAt":"1"}})", false},
        {R"({"items":{"_0":)" + id + R"(,"_1":[{"id":"x","name":"a","isPhoto":false}]}})", false},
        {R"({"items":{"_0":)" + id + "}}", false},
        {R"({"itemImage":{"_0":)" + id + R"(,"_1":)" + id + "}}", false},
        {R"({"clockReply":{"sentAt":1}})", false},
        {R"({"clockRequest":{"_0":true}})", false},
        {R"({"clear":[]})", false},
        {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(decodePreviewMessage(c.json).has_value(), c.decodes) << c.json.constData();
    }
    // Refers to the row with "sentAt":null by its index, so rows must not be inserted before it.
    const auto posed = decodePreviewMessage(cases[2].json);
    ASSERT_TRUE(posed);
    EXPECT_FALSE(posed->releasedAt);
    EXPECT_FALSE(posed->sentAt);
    const auto listed = decodePreviewMessage(R"({"items":{"_0":)" + id + R"(,"_1":[]}})");
    ASSERT_TRUE(listed);
    // A missing photosOnly stays distinct from false.
    EXPECT_EQ(listed->photosOnly, std::nullopt);
}

TEST(PreviewMessage, PayloadsAreBoundedBothWays) {
    // An image message is 63 bytes around the base64 text: 147,408 bytes make 196,607 in all, one more
    // byte makes 196,611.
    const auto largest = encodePreviewMessage(PreviewMessage::picture(kPreview, QByteArray(147'408, 'x')));
    ASSERT_TRUE(largest);
    EXPECT_EQ(largest->size(), kMaxPreviewPayloadBytes - 1);
    EXPECT_FALSE(encodePreviewMessage(PreviewMessage::picture(kPreview, QByteArray(147'409, 'x'))));

    // JSON has no way to write NaN, so such a pose is not encoded.
    EXPECT_FALSE(encodePreviewMessage(PreviewMessage::posed(kPreview, {std::nan(""), 0, 100, 1, 0}, {}, {})));

    // Trailing spaces are valid JSON, so the size alone decides: one space brings 196,607 to the
    // limit of 196,608, which is allowed, and two exceed it.
    EXPECT_TRUE(decodePreviewMessage(*largest + ' '));
    EXPECT_FALSE(decodePreviewMessage(*largest + "  "));
}

TEST(PreviewMessage, ReceiversIgnoreOversizePicturesAndItemLists) {
    EXPECT_TRUE(acceptsPreviewPicture(QByteArray(kMaxPreviewPictureBytes, 'x')));
    EXPECT_FALSE(acceptsPreviewPicture(QByteArray(kMaxPreviewPictureBytes + 1, 'x')));

    // Each flag is one visible character made of two code points and four UTF-16 units, so this
    // string has a size() of 480 but counts as 120.
    const QString longest = QStringLiteral("\U0001F1EB\U0001F1F7").repeated(120); // 120 characters
    // The limits are 24 items and 120 characters a name, both inclusive. A picture may be missing,
    // but one that is present must not be empty.
    const struct {
        std::vector<Item> items;
        bool accepted;
    } cases[] = {
        {{}, true},
        {std::vector<Item>(24, item(QStringLiteral("a"))), true},
        {std::vector<Item>(25, item(QStringLiteral("a"))), false},
        {{item(longest)}, true},
        {{item(longest + u'a')}, false},
        {{item(QStringLiteral("a"), QByteArray())}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(acceptsPreviewItems(c.items), c.accepted) << c.items.size();
    }

    // Too many items and names of 124 characters: the list is cut to the allowed count and each
    // name loses its tail, so the receiver's check passes.
    std::vector<Item> many(30, item(longest + QStringLiteral("tail"), QByteArray("x")));
    const auto sent = previewItemsForSending(many);
    EXPECT_EQ(sent.size(), kMaxPreviewItems);
    EXPECT_EQ(sent.front().name, longest);
    EXPECT_TRUE(acceptsPreviewItems(sent));

    // An emoji after an Indic letter is one character, and a cut never leaves half of it.
    const QString indic = QStringLiteral("\u0A0A\U0001F600");
    // The name has 1 + 200 characters. The cut to 120 keeps the a, 59 pairs and one more letter, 1
    // + 118 + 1, and drops the next emoji whole rather than splitting its surrogate pair.
    const auto cut = previewItemsForSending({item(u'a' + indic.repeated(100))});
    EXPECT_EQ(cut.front().name, u'a' + indic.repeated(59) + QStringLiteral("\u0A0A"));
    EXPECT_TRUE(acceptsPreviewItems(cut));
    EXPECT_TRUE(encodePreviewMessage(PreviewMessage::itemList(kPreview, cut, std::nullopt)));
    // Sixty pairs are exactly 120 characters, so the name is accepted uncut.
    EXPECT_TRUE(acceptsPreviewItems({item(indic.repeated(60))}));
}

} // namespace
} // namespace tavrin::link
