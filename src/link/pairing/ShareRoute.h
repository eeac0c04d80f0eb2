#pragma once

#include "platform/net/Endpoint.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>

namespace tavrin::link {

// The remembered route to the desktop peer's share receiver, written by the application and read by the
// share tool so that it can dial before it browses. Kept as JSON in the shared keychain group.
struct ShareRoute {
    QString peer; // the pairing's service name
    QString host; // an IPv4 or IPv6 address in text form
    std::uint16_t port = 0;
    double updatedAt = 0; // wall time, seconds since 2001-01-01 UTC

    static constexpr double kLifetime = 14 * 24 * 3600.0;

    // Whether the route belongs to the pairing named `serviceName` and is younger than its lifetime at
    // `now` (a route from the future counts as invalid).
    bool isValid(const QString& serviceName, double now) const;
    // The address to dial; nothing for a host name or port 0.
    std::optional<net::Endpoint> endpoint() const;

    bool operator==(const ShareRoute&) const = default;
};

std::optional<QByteArray> encodeShareRoute(const ShareRoute& route);
// Nothing unless every key is present with the right type; other keys are ignored.
std::optional<ShareRoute> decodeShareRoute(const QByteArray& json);

} // namespace tavrin::link
