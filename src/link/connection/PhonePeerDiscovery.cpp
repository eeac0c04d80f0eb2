/*
 * Turns what DNS-SD reports about a phone into an ordered list of endpoints to dial, and finds an
 * address for calling back an accepted connection. routedEndpoints gathers the plain service, the
 * address hints from the TXT record and one service per interface, then orderedRoutes removes
 * repeats and sorts by routePriority. Hints that are malformed or not private are left out without
 * an error.
 */
#include "link/connection/PhonePeerDiscovery.h"

#include "link/connection/LinkNetwork.h"
#include "platform/dnssd/Txt.h"

#include <algorithm>

namespace tavrin::link::PhonePeerDiscovery {
namespace {

// A decimal unsigned 16-bit number, with an optional leading "+", and nothing else.
std::optional<std::uint16_t> parsePort(const QString& text) {
    QStringView digits(text);
    if (digits.startsWith(QLatin1Char('+'))) {
        digits = digits.mid(1);
    }
    // Five digits at most keep the value within 99999, so the sum below cannot overflow. "+8080"
    // gives 8080, while "65536" passes here and fails the range check.
    if (digits.isEmpty() || digits.size() > 5) {
        return std::nullopt;
    }
    std::uint32_t value = 0;
    for (const QChar c : digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
            return std::nullopt;
        }
        value = value * 10 + static_cast<std::uint32_t>(c.unicode() - u'0');
    }
    if (value > 0xFFFF) {
        return std::nullopt;
    }
    return static_cast<std::uint16_t>(value);
}

bool isAddress(const net::Host& host) {
    return host.name() == nullptr;
}

} // namespace

bool isPrivateIPv4(const net::IPv4Address& address) {
    const auto& b = address.bytes;
    return b[0] == 10 || (b[0] == 172 && b[1] >= 16 && b[1] <= 31) || (b[0] == 192 && b[1] == 168);
}

std::vector<net::Endpoint> hintedRoutes(const dnssd::TxtRecord& txt) {
    const auto lan4 = dnssd::txtValue(txt, QStringLiteral("lan4"));
    const auto portText = dnssd::txtValue(txt, QStringLiteral("port"));
    if (!lan4 || !portText) {
        return {};
    }
    const auto port = parsePort(*portText);
    // Zero parses as a number but is no port to dial.
    if (!port || *port == 0) {
        return {};
    }
    const QStringList pieces = lan4->split(QLatin1Char(','), Qt::SkipEmptyParts);
    std::vector<net::Endpoint> routes;
    for (const QString& piece : pieces.mid(0, 3)) {
        const auto address = net::IPv4Address::parse(piece);
        if (address && isPrivateIPv4(*address)) {
            routes.emplace_back(net::HostPort{*address, *port});
        }
    }
    return routes;
}

int routePriority(const net::Endpoint& endpoint) {
    if (const auto* hostPort = endpoint.hostPort()) {
        const auto* v6 = hostPort->host.ipv6();
        const bool loopback =
            v6 != nullptr &&
            v6->bytes == std::array<std::uint8_t, 16>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
        return loopback ? 0 : 1;
    }
    return endpoint.service()->interfaceName.isEmpty() ? 3 : 2;
}

std::vector<net::Endpoint> orderedRoutes(const std::vector<net::Endpoint>& routes) {
    std::vector<net::Endpoint> unique;
    for (const auto& route : routes) {
        if (std::find(unique.begin(), unique.end(), route) == unique.end()) {
            unique.push_back(route);
        }
    }
    std::stable_sort(unique.begin(), unique.end(),
                     [](const auto& a, const auto& b) { return routePriority(a) < routePriority(b); });
    return unique;
}

std::vector<net::Endpoint> routedEndpoints(const dnssd::BrowseResult& result) {
    const net::Endpoint service(net::ServiceEndpoint{result.service, QString()});
    // Sorted by name so that the routes do not depend on the order in which interfaces were
    // reported.
    std::vector<QString> interfaces = result.interfaces;
    std::stable_sort(interfaces.begin(), interfaces.end());

    std::vector<net::Endpoint> routes{service};
    for (auto& hint : hintedRoutes(result.txt)) {
        routes.push_back(std::move(hint));
    }
    for (const auto& name : interfaces) {
        routes.emplace_back(net::ServiceEndpoint{result.service, name});
    }
    routes.push_back(service);
    return orderedRoutes(routes);
}

std::optional<net::Endpoint> endpoint(const LinkConnection& connection, std::uint16_t port) {
    std::vector<net::Endpoint> candidates;
    if (auto remote = connection.remoteAddress()) {
        candidates.emplace_back(*remote);
    }
    candidates.push_back(connection.endpoint());
    // Candidates that are a service or a host name are passed over; with none left the result is
    // empty.
    for (const auto& candidate : candidates) {
        const auto* hostPort = candidate.hostPort();
        if (hostPort != nullptr && isAddress(hostPort->host)) {
            return net::Endpoint(net::HostPort{hostPort->host, port});
        }
    }
    return std::nullopt;
}

} // namespace tavrin::link::PhonePeerDiscovery
