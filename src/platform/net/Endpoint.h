#pragma once

#include "platform/dnssd/Service.h"

#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <variant>

namespace tavrin::net {

struct IPv4Address {
    std::array<std::uint8_t, 4> bytes{};

    // Dotted-quad text exactly as written: no surrounding spaces, no shortened forms ("10.1").
    static std::optional<IPv4Address> parse(const QString& text);
    QString toString() const;

    bool operator==(const IPv4Address&) const = default;
};

struct IPv6Address {
    std::array<std::uint8_t, 16> bytes{};
    // Interface name or number of a scoped (link-local) address, empty when none.
    QString scope;

    // "fe80::1%eth0"; an IPv4-mapped form stays IPv6 here.
    static std::optional<IPv6Address> parse(const QString& text);
    QString toString() const;

    bool operator==(const IPv6Address&) const = default;
};

// An address, or a name that is looked up when dialled. Default: 0.0.0.0.
class Host {
public:
    Host() = default;
    Host(IPv4Address address) : kind_(Kind::IPv4), v4_(address) {}
    Host(IPv6Address address) : kind_(Kind::IPv6), v6_(std::move(address)) {}
    static Host named(QString name);

    // IPv4, then IPv6, else a host name of letters, digits, '-', '_' and '.'; none for anything else.
    static std::optional<Host> parse(const QString& text);

    const IPv4Address* ipv4() const { return kind_ == Kind::IPv4 ? &v4_ : nullptr; }
    const IPv6Address* ipv6() const { return kind_ == Kind::IPv6 ? &v6_ : nullptr; }
    const QString* name() const { return kind_ == Kind::Name ? &name_ : nullptr; }

    QString toString() const;

    bool operator==(const Host&) const = default;

private:
    enum class Kind { IPv4, IPv6, Name };

    Kind kind_ = Kind::IPv4;
    IPv4Address v4_;
    IPv6Address v6_;
    QString name_;
};

struct HostPort {
    Host host;
    std::uint16_t port = 0;

    bool operator==(const HostPort&) const = default;
};

// A DNS-SD service instance, optionally pinned to one network interface.
struct ServiceEndpoint {
    dnssd::ServiceName service;
    QString interfaceName; // empty: any interface

    bool operator==(const ServiceEndpoint&) const = default;
};

// Where a connection goes: a service to resolve, or a host and port. Compared by value over all fields.
class Endpoint {
public:
    Endpoint(HostPort hostPort) : value_(std::move(hostPort)) {}
    Endpoint(ServiceEndpoint service) : value_(std::move(service)) {}

    const HostPort* hostPort() const { return std::get_if<HostPort>(&value_); }
    const ServiceEndpoint* service() const { return std::get_if<ServiceEndpoint>(&value_); }

    // For logs and test output: "10.0.0.2:5000", "[fe80::1%eth0]:5000", "name._type._tcp.local.%eth0".
    QString description() const;

    bool operator==(const Endpoint&) const = default;

private:
    std::variant<HostPort, ServiceEndpoint> value_;
};

} // namespace tavrin::net
