#pragma once

#include "platform/net/Endpoint.h"

#include <QHostAddress>
#include <asio/ip/tcp.hpp>

namespace tavrin::net::io {

// IPv4-mapped IPv6 addresses (what a dual-stack listener sees) come back as IPv4.
HostPort hostPortFrom(const asio::ip::tcp::endpoint& endpoint);

asio::ip::tcp::endpoint tcpEndpointFrom(const IPv4Address& address, std::uint16_t port);
asio::ip::tcp::endpoint tcpEndpointFrom(const IPv6Address& address, std::uint16_t port);

// For addresses from service discovery. A link-local IPv6 address without a scope takes `interfaceName`.
std::optional<HostPort> hostPortFrom(const QHostAddress& address, std::uint16_t port,
                                     const QString& interfaceName);

} // namespace tavrin::net::io
