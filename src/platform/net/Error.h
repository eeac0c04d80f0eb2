#pragma once

#include <QString>

namespace tavrin::net {

// A failure of the network or discovery layers, as the platform reports it: a domain and a code.
// POSIX codes are errno values; DNS codes are the discovery service's error numbers; TLS codes are
// the TLS layer's alert or status numbers.
struct Error {
    enum class Domain { Posix, Dns, Tls };

    Domain domain = Domain::Posix;
    int code = 0;

    // "POSIX 61", "DNS -65554", "TLS -9806".
    QString description() const {
        const char* prefix = domain == Domain::Posix ? "POSIX" : domain == Domain::Dns ? "DNS" : "TLS";
        return QString::fromLatin1(prefix) + QLatin1Char(' ') + QString::number(code);
    }

    bool operator==(const Error&) const = default;
};

} // namespace tavrin::net
