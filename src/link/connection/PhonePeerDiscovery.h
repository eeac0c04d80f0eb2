#pragma once

#include "platform/dnssd/Service.h"
#include "platform/net/Endpoint.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace tavrin::link {

class LinkConnection;

// Routes to a phone found by DNS-SD, in the order to try them: hinted private IPv4 addresses from its TXT
// record, then its service bound to each interface it was seen on, then the plain service.
namespace PhonePeerDiscovery {

std::vector<net::Endpoint> routedEndpoints(const dnssd::BrowseResult& result);

// Drops repeats (the first wins), then orders by routePriority, keeping the order within a priority.
std::vector<net::Endpoint> orderedRoutes(const std::vector<net::Endpoint>& routes);

// 0: IPv6 loopback; 1: any other address; 2: a service bound to an interface; 3: any other service.
int routePriority(const net::Endpoint& endpoint);

// Address routes from the "lan4" (up to three comma-separated IPv4 addresses, private ranges only)
// and "port" entries of a TXT record.
std::vector<net::Endpoint> hintedRoutes(const dnssd::TxtRecord& txt);

// An address to dial back the peer of an accepted connection: its remote address, else its own
// endpoint when that is an address; with `port` in place of the connection's port.
std::optional<net::Endpoint> endpoint(const LinkConnection& connection, std::uint16_t port);

// True for 10.0.0.0/8, 172.16.0.0/12 and 192.168.0.0/16.
bool isPrivateIPv4(const net::IPv4Address& address);

} // namespace PhonePeerDiscovery
} // namespace tavrin::link
