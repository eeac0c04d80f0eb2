/*
 * Converts the push registration messages between WebPushSetup and JSON. Both directions share the
 * case names in kCases: encoding picks a name by kind and wraps that kind's fields in it, decoding
 * finds the name and rebuilds the message through the same static constructors. Failures inside
 * the coding layer come out as an empty optional.
 */
#include "link/protocol/WebPushSetup.h"

#include "platform/coding/EnumCase.h"
#include "platform/coding/Json.h"
#include "platform/coding/ObjectWriter.h"

#include <array>

namespace tavrin::link {
namespace {

using namespace tavrin::coding;

// The positions matter: decodeMessage switches on the index and encodeWebPushSetup picks names by
// it, so a new order here must be carried into both.
constexpr std::array<QStringView, 3> kCases{u"native", u"registration", u"result"};

Result<WebPushSetup> decodeMessage(const Value& value, const CodingPath& path) {
    auto decoded = decodeCase(value, path, kCases);
    if (!decoded) {
        return decoded.error();
    }
    ObjectReader& payload = decoded.value().payload;
    // The payload is read according to the case found, and the message goes through finish, which
    // yields the Result. Index 2 is handled by the default branch, so a fourth name would need its
    // own case.
    switch (decoded.value().index) {
    case 0:
        return payload.finish(WebPushSetup::native(payload.optional<QByteArray>(u"token")));
    case 1: {
        // Reading into locals fixes the order of the reads; as arguments of one call they could be
        // evaluated in either order.
        const auto id = payload.required<QUuid>(u"id");
        const auto data = payload.required<QByteArray>(u"data");
        return payload.finish(WebPushSetup::registration(id, data));
    }
    default: {
        const auto id = payload.required<QUuid>(u"id");
        const auto accepted = payload.required<bool>(u"accepted");
        return payload.finish(WebPushSetup::result(id, accepted));
    }
    }
}

} // namespace

// As in the two functions below, fields of the other kinds keep their defaults, so a decoded
// message compares equal to one built here with the same values.
WebPushSetup WebPushSetup::native(std::optional<QByteArray> token) {
    WebPushSetup message;
    message.kind = Kind::Native;
    message.token = std::move(token);
    return message;
}

WebPushSetup WebPushSetup::registration(const QUuid& id, const QByteArray& data) {
    WebPushSetup message;
    message.kind = Kind::Registration;
    message.id = id;
    message.data = data;
    return message;
}

WebPushSetup WebPushSetup::result(const QUuid& id, bool accepted) {
    WebPushSetup message;
    message.kind = Kind::Result;
    message.id = id;
    message.accepted = accepted;
    return message;
}

std::optional<QByteArray> encodeWebPushSetup(const WebPushSetup& message) {
    Object encoded;
    switch (message.kind) {
    case WebPushSetup::Kind::Native:
        encoded = encodeCase(kCases[0], ObjectWriter().put(u"token", message.token).take());
        break;
    case WebPushSetup::Kind::Registration:
        encoded =
            encodeCase(kCases[1], ObjectWriter().put(u"id", message.id).put(u"data", message.data).take());
        break;
    case WebPushSetup::Kind::Result:
        encoded = encodeCase(kCases[2],
                             ObjectWriter().put(u"id", message.id).put(u"accepted", message.accepted).take());
        break;
    }
    return toJson(Value(std::move(encoded))).valueOrNothing();
}

// The reason for a failure is dropped: the caller learns that the message was unusable, not which
// field was wrong.
std::optional<WebPushSetup> decodeWebPushSetup(const QByteArray& json) {
    return decodeJson(json, decodeMessage).valueOrNothing();
}

} // namespace tavrin::link
