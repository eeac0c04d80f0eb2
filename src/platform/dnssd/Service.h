#pragma once

#include <QString>

#include <map>
#include <vector>

namespace tavrin::dnssd {

// A DNS-SD service instance: name, type and domain, for example ("tavrin-0a1b…", "_tavrin-vask._tcp",
// "local."). Names are matched exactly; a registration never renames itself on a collision.
struct ServiceName {
    QString name;
    QString type;
    QString domain = QStringLiteral("local.");

    bool operator==(const ServiceName&) const = default;
};

// A TXT record as string entries by key. Entries without "=" have an empty value.
using TxtRecord = std::map<QString, QString>;

// One service seen by a browser.
struct BrowseResult {
    ServiceName service;
    TxtRecord txt;
    // Names of the interfaces the service was seen on, each once, in the order first seen.
    std::vector<QString> interfaces;

    bool operator==(const BrowseResult&) const = default;
};

} // namespace tavrin::dnssd
