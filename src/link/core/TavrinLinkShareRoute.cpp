// The route to the share receiver: the desktop peer tells the connected phone its share port, and the
// application keeps the address and port for the share tool to dial before it browses.

#include "link/connection/PhonePeerDiscovery.h"
#include "link/core/TavrinLink.h"

namespace tavrin::link {
namespace {

// An unchanged port is sent again after this long on the same connection.
constexpr double kSharePortRepeatInterval = 21600.0;

} // namespace

// The frame is three bytes: the SharePort type, then the port with its high byte first, so port
// 50000 travels as C3 50. A receiver without a listener, or a listener without a nonzero port,
// sends nothing.
void TavrinLink::advertiseSharePort(const ConnectionPtr& connection) {
    if (!capabilities_.shareRoute || role_ != Role::Mac || !shareReceiver_ || !shareReceiver_->listener_) {
        return;
    }
    const auto port = shareReceiver_->listener_->port();
    if (!port || *port == 0) {
        return;
    }
    const double time = now();
    // With an unchanged port sent at time 1000, calls stay silent until 22600. A different port
    // fails the first comparison and goes out at once.
    if (lastAdvertisedSharePort_ && lastAdvertisedSharePort_->port == *port &&
        time - lastAdvertisedSharePort_->at < kSharePortRepeatInterval) {
        return;
    }
    lastAdvertisedSharePort_ = AdvertisedPort{*port, time};
    send(QByteArray(1, static_cast<char>(FileMessage::SharePort)) + bigEndian16(*port), connection);
}

void TavrinLink::receiveSharePort(const ConnectionPtr& connection, const PairingKey& key) {
    // The two bytes are the port that follows the type byte. Port 0 is not cached, but
    // receiveMessage is called either way, because without it no further message would be read
    // from this connection.
    receive(connection, 2, [this, key](const ConnectionPtr& current, const QByteArray& data) {
        const auto port = static_cast<std::uint16_t>(readBigEndian(data));
        if (port != 0) {
            cacheShareRoute(port, *current, key);
        }
        receiveMessage(current, key);
    });
}

void TavrinLink::cacheShareRoute(std::uint16_t port, const LinkConnection& connection,
                                 const PairingKey& key) {
    if (!keychain_.hasSharedGroup()) {
        return;
    }
    const auto address = PhonePeerDiscovery::endpoint(connection, port);
    if (!address) {
        shareLog_.error("Authenticated Mac address could not be cached");
        return;
    }
    // The service name and the wall time are stored because readShareRoute hands the current
    // values of both to isValid. The time is wall time, unlike the now() value that paces the
    // advertising.
    const ShareRoute route{key.serviceName(), address->hostPort()->host.toString(), port,
                           environment_.scheduler.clock().wallTimeSinceReferenceDate()};
    const auto json = encodeShareRoute(route);
    if (!json) {
        return;
    }
    if (keychain_.storeShareRouteData(*json)) {
        shareLog_.info("Updated cached Share route from the authenticated Mac");
    } else {
        shareLog_.error("Could not update cached Share route");
    }
}

std::optional<ShareRoute> TavrinLink::readShareRoute(const PairingKey& key) const {
    const auto data = keychain_.readShareRouteData();
    if (!data) {
        return std::nullopt;
    }
    const auto route = decodeShareRoute(*data);
    if (!route) {
        shareLog_.error("Cached Share route could not be read");
        return std::nullopt;
    }
    // A route that fails the check counts as no route and is not logged, while data that cannot be
    // decoded is logged as an error.
    if (!route->isValid(key.serviceName(), environment_.scheduler.clock().wallTimeSinceReferenceDate())) {
        return std::nullopt;
    }
    return route;
}

} // namespace tavrin::link
