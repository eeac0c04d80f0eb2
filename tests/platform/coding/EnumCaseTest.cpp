/*
 * Encodes and decodes a small message family to check the JSON form of a variant: an object with
 * one key, the case name, holding the payload. Encoding builds an Object and turns it into text;
 * decoding parses the text, picks the case by its key and reads the fields from the payload.
 * Positional fields use the keys _0, _1 and so on, labelled ones their own name.
 */
#include "platform/coding/EnumCase.h"

#include "platform/coding/Json.h"
#include "platform/coding/ObjectWriter.h"

#include <array>
#include <gtest/gtest.h>
#include <limits>
#include <optional>
#include <variant>

namespace tavrin::coding {
namespace {

// A message family shaped like the link's: positional and labelled payloads, a nested record, an
// optional, and a case without payload.
struct Pose {
    double y = 0;
    double angle = 0;
    // Move's defaulted comparison needs this one, and comparing two Message variants needs one for
    // each alternative; the round-trip test relies on that.
    bool operator==(const Pose&) const = default;
};
struct Clear {
    QUuid id;
    bool operator==(const Clear&) const = default;
};
struct Move {
    QUuid id;
    double pull = 0;
    Pose pose;
    // Left out of the JSON when empty; a missing key and an explicit null both read back as empty.
    std::optional<double> sentAt;
    bool operator==(const Move&) const = default;
};
struct Received {
    bool operator==(const Received&) const = default;
};
using Message = std::variant<Clear, Move, Received>;

// decodeCase returns a position in this array, so the order must match the switch in decodeMessage
// and the indices used in encodeMessage.
constexpr std::array<QStringView, 3> kCases{u"clear", u"move", u"received"};

Object encodePose(const Pose& pose) {
    return ObjectWriter().put(u"y", pose.y).put(u"angle", pose.angle).take();
}

// Has the signature required() takes for a nested value; the path lets an error inside the pose
// name its place, such as move._2.
Result<Pose> decodePose(const Value& value, const CodingPath& path) {
    return decodeObject(value, path, [](ObjectReader& reader) {
        return Pose{reader.required<double>(u"y"), reader.required<double>(u"angle")};
    });
}

Result<QByteArray, EncodingError> encodeMessage(const Message& message) {
    Object object;
    if (const auto* clear = std::get_if<Clear>(&message)) {
        object = encodeCase(kCases[0], ObjectWriter().put(positionalKey(0), clear->id).take());
    } else if (const auto* move = std::get_if<Move>(&message)) {
        object = encodeCase(kCases[1], ObjectWriter()
                                           .put(positionalKey(0), move->id)
                                           .put(positionalKey(1), move->pull)
                                           .put(positionalKey(2), encodePose(move->pose))
                                           .put(u"sentAt", move->sentAt)
                                           .take());
    } else {
        object = encodeCase(kCases[2]);
    }
    // The Object built above carries no error; a number that JSON has no form for is turned down
    // here.
    return toJson(object);
}

Result<Message> decodeMessage(const Value& value, const CodingPath& path) {
    auto decoded = decodeCase(value, path, kCases);
    if (!decoded) {
        return decoded.error();
    }
    ObjectReader& payload = decoded->payload;
    switch (decoded->index) {
    case 0:
        // The reads are part of the argument, so they are done before finish() runs, and it can
        // report a failed one instead of the message.
        return payload.finish<Message>(Clear{payload.required<QUuid>(positionalKey(0))});
    case 1:
        return payload.finish<Message>(
            Move{payload.required<QUuid>(positionalKey(0)), payload.required<double>(positionalKey(1)),
                 payload.required(positionalKey(2), decodePose), payload.optional<double>(u"sentAt")});
    // Index 2, received, has no fields, so the payload is not read; that it must be an object was
    // settled in decodeCase.
    default:
        return Message(Received{});
    }
}

Result<Message> decodeMessageJson(QByteArrayView json) {
    return decodeJson(json, decodeMessage);
}

const QUuid kId = QUuid::fromString(QStringLiteral("e621e1f8-c36c-495a-93fc-0c247a3e6e5f"));

TEST(EnumCase, WritesOneKeyHoldingThePayload) {
    EXPECT_EQ(encodeMessage(Clear{kId}).value(),
              QByteArray(R"({"clear":{"_0":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F"}})"));
    EXPECT_EQ(encodeMessage(Received{}).value(), QByteArray(R"({"received":{}})"));
    // The pose puts y before angle, yet angle comes first in the text: the bytes follow the key
    // order of the output, not the order of the put() calls.
    EXPECT_EQ(encodeMessage(Move{kId, 0.25, {0.5, -12}, std::nullopt}).value(),
              QByteArray(R"({"move":{"_0":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","_1":0.25,)"
                         R"("_2":{"angle":-12,"y":0.5}}})"));
}

TEST(EnumCase, EveryCaseRoundTrips) {
    // Includes values that are easily lost: a null id, a time that needs ten digits, and 1e-310,
    // which lies below the smallest normal double.
    const Message messages[] = {
        Clear{kId},
        Clear{QUuid()},
        Move{kId, 0.84, {0.5, 3.25}, 1234.000001},
        Move{QUuid::createUuid(), 0, {-0.0, 1e-310}, std::nullopt},
        Received{},
    };
    for (const Message& message : messages) {
        const auto json = encodeMessage(message);
        ASSERT_TRUE(json.ok());
        const auto decoded = decodeMessageJson(json.value());
        ASSERT_TRUE(decoded.ok()) << json.value().constData();
        EXPECT_EQ(decoded.value(), message) << json.value().constData();
    }
}

TEST(EnumCase, OnlyRecognisedKeysCount) {
    // hello, version and the extra _1 are passed over. The id is read in lower case although it is
    // written in upper case.
    const auto decoded =
        decodeMessageJson(R"({"hello":{},"clear":{"_0":"e621e1f8-c36c-495a-93fc-0c247a3e6e5f",)"
                          R"("_1":"ignored"},"version":2})");
    ASSERT_TRUE(decoded.ok());
    EXPECT_EQ(decoded.value(), Message(Clear{kId}));
    EXPECT_EQ(decodeMessageJson(R"({"received":{},"extra":1})").value(), Message(Received{}));
    EXPECT_EQ(decodeMessageJson(R"({"move":{"_0":"e621e1f8-c36c-495a-93fc-0c247a3e6e5f","_1":1,)"
                                R"("_2":{"y":0,"angle":0},"sentAt":null}})")
                  .value(),
              Message(Move{kId, 1, {0, 0}, std::nullopt}));
}

TEST(EnumCase, NeedsExactlyOneCaseKey) {
    // No match and several matches get the same error. Names are case-sensitive, so Clear counts
    // as no match, and in the last input the count fails before the missing fields of move and
    // clear matter.
    for (const char* json :
         {R"({})", R"({"hello":{}})", R"({"Clear":{"_0":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F"}})",
          R"({"received":{},"clear":{"_0":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F"}})",
          R"({"received":{},"move":{},"clear":{}})"}) {
        const auto decoded = decodeMessageJson(json);
        ASSERT_FALSE(decoded.ok()) << json;
        EXPECT_EQ(decoded.error().kind, DecodingError::Kind::TypeMismatch) << json;
        EXPECT_EQ(decoded.error().message, QStringLiteral("Invalid number of keys found, expected one."))
            << json;
    }
}

TEST(EnumCase, PayloadFailuresFailTheMessage) {
    // A missing key is reported at the object that lacks it (clear), a wrong type at the field
    // itself (move._1). At the root the path is empty and the leading "at" drops out.
    const struct {
        const char* json;
        DecodingError::Kind kind;
        const char* description;
    } cases[] = {
        {R"({"received":null})", DecodingError::Kind::ValueNotFound,
         "at received: Expected Object value but found null instead."},
        {R"({"clear":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F"})", DecodingError::Kind::TypeMismatch,
         "at clear: Expected to decode Object but found a string instead."},
        {R"({"clear":{}})", DecodingError::Kind::KeyNotFound,
         "at clear: No value associated with key \"_0\"."},
        {R"({"move":{"_0":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","_1":0.5,"_2":{"y":0.5}}})",
         DecodingError::Kind::KeyNotFound, "at move._2: No value associated with key \"angle\"."},
        {R"({"move":{"_0":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","_1":true,"_2":{"y":0,"angle":0}}})",
         DecodingError::Kind::TypeMismatch,
         "at move._1: Expected to decode Double but found a bool instead."},
        {R"([{"received":{}}])", DecodingError::Kind::TypeMismatch,
         "Expected to decode Object but found an array instead."},
    };
    for (const auto& c : cases) {
        const auto decoded = decodeMessageJson(c.json);
        ASSERT_FALSE(decoded.ok()) << c.json;
        EXPECT_EQ(decoded.error().kind, c.kind) << c.json;
        EXPECT_EQ(decoded.error().description(), QLatin1StringView(c.description)) << c.json;
    }
}

TEST(EnumCase, NonFiniteNumbersFailTheEncoding) {
    // The NaN sits in the pose's y, so the error path has to lead through case, position and
    // field: move._2.y.
    const auto json =
        encodeMessage(Move{kId, 0.5, {std::numeric_limits<double>::quiet_NaN(), 0}, std::nullopt});
    ASSERT_FALSE(json.ok());
    EXPECT_EQ(json.error().description(),
              QStringLiteral("at move._2.y: Unable to encode Double.nan directly in JSON."));
}

} // namespace
} // namespace tavrin::coding
