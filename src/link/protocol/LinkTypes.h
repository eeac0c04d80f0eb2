#pragma once

#include <QObject>
#include <QString>

namespace tavrin::link {
Q_NAMESPACE

// Which side of the protocol a link plays. The application is always `Phone`; `Mac` is the desktop
// peer's half, which tavrin-peer runs.
enum class Role { Mac, Phone };
Q_ENUM_NS(Role)

inline QString roleWord(Role role) {
    return role == Role::Mac ? QStringLiteral("mac") : QStringLiteral("phone");
}

// Published connection state, in lifecycle order.
enum class Status { Unpaired, Pairing, Disconnected, Connected };
Q_ENUM_NS(Status)

inline QString statusName(Status status) {
    switch (status) {
    case Status::Unpaired:
        return QStringLiteral("unpaired");
    case Status::Pairing:
        return QStringLiteral("pairing");
    case Status::Disconnected:
        return QStringLiteral("disconnected");
    case Status::Connected:
        return QStringLiteral("connected");
    }
    return {};
}

} // namespace tavrin::link
