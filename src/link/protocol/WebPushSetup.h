#pragma once

#include <QByteArray>
#include <QUuid>
#include <optional>

namespace tavrin::link {

// The push registration messages of frame type 12:
//   {"native": {"token": base64}} or {"native": {}}      phone to desktop: the native push token
//   {"registration": {"id": UUID, "data": base64}}        phone to desktop: a web push registration
//   {"result": {"id": UUID, "accepted": bool}}            desktop to phone: the answer to a registration
struct WebPushSetup {
    enum class Kind { Native, Registration, Result };

    Kind kind = Kind::Native;
    std::optional<QByteArray> token; // Native
    QUuid id;                        // Registration, Result
    QByteArray data;                 // Registration
    bool accepted = false;           // Result

    static WebPushSetup native(std::optional<QByteArray> token);
    static WebPushSetup registration(const QUuid& id, const QByteArray& data);
    static WebPushSetup result(const QUuid& id, bool accepted);

    bool operator==(const WebPushSetup&) const = default;
};

std::optional<QByteArray> encodeWebPushSetup(const WebPushSetup& message);
// Nothing for JSON that is not exactly one of the three messages.
std::optional<WebPushSetup> decodeWebPushSetup(const QByteArray& json);

} // namespace tavrin::link
