/*
 * Converts between this layer's addresses and those of asio and Qt. An IPv6 scope is text on this
 * layer's side and an interface index on asio's, so it is looked up in both directions.
 */
#include "platform/net/io/Addresses.h"

#include <algorithm>
#include <net/if.h>

namespace tavrin::net::io {

namespace {

QString scopeName(unsigned long scopeId) {
    if (scopeId == 0) {
        return {};
    }
    char name[IF_NAMESIZE] = {};
    if (if_indextoname(static_cast<unsigned>(scopeId), name) != nullptr) {
        return QString::fromLocal8Bit(name);
    }
    // An index without a name, as when the interface has gone, stays a number, which scopeId()
    // reads back.
    return QString::number(scopeId);
}

unsigned long scopeId(const QString& scope) {
    if (scope.isEmpty()) {
        return 0;
    }
    bool numeric = false;
    // Digits are tried first, so "3" means index 3 and "eth0" is looked up by name.
    const unsigned long number = scope.toULong(&numeric);
    if (numeric) {
        return number;
    }
    // An unknown interface gives 0, and the connect then fails for a link-local address.
    return if_nametoindex(scope.toLocal8Bit().constData());
}

// Matches fe80::/10, the top ten bits: a second byte of 0x80 to 0xbf passes, 0xc0 does not.
bool isLinkLocal(const std::array<std::uint8_t, 16>& bytes) {
    return bytes[0] == 0xfe && (bytes[1] & 0xc0) == 0x80;
}

} // namespace

HostPort hostPortFrom(const asio::ip::tcp::endpoint& endpoint) {
    asio::ip::address address = endpoint.address();
    if (address.is_v6() && address.to_v6().is_v4_mapped()) {
        address = asio::ip::make_address_v4(asio::ip::v4_mapped, address.to_v6());
    }
    HostPort result;
    result.port = endpoint.port();
    if (address.is_v4()) {
        result.host = IPv4Address{address.to_v4().to_bytes()};
    } else {
        const asio::ip::address_v6 v6 = address.to_v6();
        result.host = IPv6Address{v6.to_bytes(), scopeName(v6.scope_id())};
    }
    return result;
}

asio::ip::tcp::endpoint tcpEndpointFrom(const IPv4Address& address, std::uint16_t port) {
    return {asio::ip::address_v4(address.bytes), port};
}

asio::ip::tcp::endpoint tcpEndpointFrom(const IPv6Address& address, std::uint16_t port) {
    return {asio::ip::address_v6(address.bytes, scopeId(address.scope)), port};
}

std::optional<HostPort> hostPortFrom(const QHostAddress& address, std::uint16_t port,
                                     const QString& interfaceName) {
    std::optional<HostPort> result(std::in_place);
    result->port = port;
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    if (isV4) {
        // The integer has the first byte highest: 0x0A000002 becomes 10, 0, 0, 2.
        result->host = IPv4Address{{static_cast<std::uint8_t>(v4 >> 24), static_cast<std::uint8_t>(v4 >> 16),
                                    static_cast<std::uint8_t>(v4 >> 8), static_cast<std::uint8_t>(v4)}};
        return result;
    }
    if (address.protocol() != QAbstractSocket::IPv6Protocol) {
        return std::nullopt;
    }
    const Q_IPV6ADDR raw = address.toIPv6Address();
    IPv6Address v6;
    std::copy(std::begin(raw.c), std::end(raw.c), v6.bytes.begin());
    v6.scope = address.scopeId();
    // A link-local address is ambiguous without its interface. A scope it already has is kept, and
    // other addresses get none.
    if (v6.scope.isEmpty() && isLinkLocal(v6.bytes)) {
        v6.scope = interfaceName;
    }
    result->host = v6;
    return result;
}

} // namespace tavrin::net::io
