/*
 * Writes a remembered route as JSON, reads it back, and decides whether it may still be dialled.
 * Decoding checks presence and type of the four keys but not their meaning, so a decoded route
 * still has to pass isValid and yield an endpoint before use. Both coding directions drop the
 * error detail and report a failure as nothing.
 */
#include "link/pairing/ShareRoute.h"

#include "platform/coding/Json.h"
#include "platform/coding/ObjectReader.h"
#include "platform/coding/ObjectWriter.h"

namespace tavrin::link {
namespace {

using namespace tavrin::coding;

Result<ShareRoute> decodeRoute(const Value& value, const CodingPath& path) {
    return decodeObject(value, path, [](ObjectReader& reader) {
        ShareRoute route;
        route.peer = reader.required<QString>(u"peer");
        route.host = reader.required<QString>(u"host");
        route.port = reader.required<std::uint16_t>(u"port");
        route.updatedAt = reader.required<double>(u"updatedAt");
        return route;
    });
}

} // namespace

bool ShareRoute::isValid(const QString& serviceName, double now) const {
    const double age = now - updatedAt;
    // An age of 0 passes and one of exactly 1209600 s does not. A NaN time fails the comparisons
    // and makes the route invalid.
    return peer == serviceName && age >= 0 && age < kLifetime;
}

std::optional<net::Endpoint> ShareRoute::endpoint() const {
    const auto parsed = net::Host::parse(host);
    // Text that parses as a host name has a non-null name() and is refused, which leaves literal
    // addresses.
    if (!parsed || parsed->name() != nullptr || port == 0) {
        return std::nullopt;
    }
    return net::Endpoint(net::HostPort{*parsed, port});
}

std::optional<QByteArray> encodeShareRoute(const ShareRoute& route) {
    return toJson(Value(ObjectWriter()
                            .put(u"peer", route.peer)
                            .put(u"host", route.host)
                            .put(u"port", route.port)
                            .put(u"updatedAt", route.updatedAt)
                            .take()))
        .valueOrNothing();
}

std::optional<ShareRoute> decodeShareRoute(const QByteArray& json) {
    return decodeJson(json, decodeRoute).valueOrNothing();
}

} // namespace tavrin::link
