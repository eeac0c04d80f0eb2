/*
 * Turns text into IPv4 addresses, IPv6 addresses with an optional scope, or host names, and turns
 * them back into text. Parsing reports unusable text as an empty optional, and a host is tried as
 * each kind in turn, from the strictest form to the loosest. Both address families share the same
 * conversion helpers, which differ only in the family constant and the byte count.
 */
#include "platform/net/Endpoint.h"

#include <arpa/inet.h>
#include <cstring>

namespace tavrin::net {

namespace {

template <std::size_t N>
std::optional<std::array<std::uint8_t, N>> parseAddress(int family, const QString& text) {
    const QByteArray latin = text.toLatin1();
    // toLatin1 maps non-Latin-1 characters to '?', which inet_pton rejects, so nothing slips through.
    if (latin.contains('\0')) {
        // inet_pton stops at the first NUL, so whatever followed it would be ignored instead of
        // rejected.
        return std::nullopt;
    }
    std::array<std::uint8_t, N> bytes{};
    if (inet_pton(family, latin.constData(), bytes.data()) != 1) {
        return std::nullopt;
    }
    return bytes;
}

template <std::size_t N> QString formatAddress(int family, const std::array<std::uint8_t, N>& bytes) {
    // Sized for the longest IPv6 text, which also leaves room for any IPv4 address.
    char buffer[INET6_ADDRSTRLEN] = {};
    inet_ntop(family, bytes.data(), buffer, sizeof buffer);
    return QString::fromLatin1(buffer);
}

// Letters, digits, '-', '_' and '.': enough for host and interface names, and it keeps address-like
// text with stray characters ("fe80::1%", " 10.0.0.5") from passing as a name.
bool isPlausibleName(const QString& text) {
    if (text.isEmpty()) {
        return false;
    }
    for (const QChar c : text) {
        if (!c.isLetterOrNumber() && c != QLatin1Char('-') && c != QLatin1Char('_') &&
            c != QLatin1Char('.')) {
            return false;
        }
    }
    return true;
}

} // namespace

std::optional<IPv4Address> IPv4Address::parse(const QString& text) {
    const auto bytes = parseAddress<4>(AF_INET, text);
    if (!bytes) {
        return std::nullopt;
    }
    return IPv4Address{*bytes};
}

QString IPv4Address::toString() const {
    return formatAddress(AF_INET, bytes);
}

// Splits at the first '%': "fe80::1%eth0" gives the address "fe80::1" and the scope "eth0". A
// second '%' ends up in the scope and fails the name check. The scope stays text; it is not looked
// up among the interfaces.
std::optional<IPv6Address> IPv6Address::parse(const QString& text) {
    const qsizetype percent = text.indexOf(QLatin1Char('%'));
    const QString address = percent < 0 ? text : text.left(percent);
    const QString scope = percent < 0 ? QString() : text.mid(percent + 1);
    if (percent >= 0 && !isPlausibleName(scope)) {
        return std::nullopt;
    }
    const auto bytes = parseAddress<16>(AF_INET6, address);
    if (!bytes) {
        return std::nullopt;
    }
    return IPv6Address{*bytes, scope};
}

QString IPv6Address::toString() const {
    const QString address = formatAddress(AF_INET6, bytes);
    return scope.isEmpty() ? address : address + QLatin1Char('%') + scope;
}

// Takes the name as it is, without the check parse() makes first.
Host Host::named(QString name) {
    Host host;
    host.kind_ = Kind::Name;
    host.name_ = std::move(name);
    return host;
}

std::optional<Host> Host::parse(const QString& text) {
    if (auto v4 = IPv4Address::parse(text)) {
        return Host(*v4);
    }
    if (auto v6 = IPv6Address::parse(text)) {
        return Host(*v6);
    }
    if (!isPlausibleName(text)) {
        return std::nullopt;
    }
    return named(text);
}

QString Host::toString() const {
    switch (kind_) {
    case Kind::IPv4:
        return v4_.toString();
    case Kind::IPv6:
        return v6_.toString();
    case Kind::Name:
        break;
    }
    return name_;
}

QString Endpoint::description() const {
    if (const auto* hp = hostPort()) {
        const QString text = hp->host.toString();
        // An IPv6 address contains colons itself, so brackets set it apart from the port, as in
        // "[fe80::1%eth0]:443".
        const bool bracket = hp->host.ipv6() != nullptr;
        return (bracket ? QLatin1Char('[') + text + QLatin1Char(']') : text) + QLatin1Char(':') +
               QString::number(hp->port);
    }
    // Dereferenced unchecked: an endpoint without a host and port must hold a service.
    const ServiceEndpoint& s = *service();
    QString text = s.service.name + QLatin1Char('.') + s.service.type + QLatin1Char('.') + s.service.domain;
    if (!s.interfaceName.isEmpty()) {
        text += QLatin1Char('%') + s.interfaceName;
    }
    return text;
}

} // namespace tavrin::net
