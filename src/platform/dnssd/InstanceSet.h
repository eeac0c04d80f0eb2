#pragma once

#include "platform/dnssd/Service.h"

#include <cstdint>
#include <map>
#include <optional>
#include <tuple>
#include <vector>

namespace tavrin::dnssd {

// One sighting of a service: the same name is seen once per interface and IP protocol it is announced on.
struct InstanceKey {
    QString name;
    int interfaceIndex = 0;
    int protocol = 0;

    bool operator==(const InstanceKey&) const = default;
    bool operator<(const InstanceKey& other) const {
        return std::tie(name, interfaceIndex, protocol) <
               std::tie(other.name, other.interfaceIndex, other.protocol);
    }
};

// The sightings of one browser, merged into one result per service name.
class InstanceSet {
public:
    // A repeated sighting keeps its first place.
    void add(const InstanceKey& key, std::optional<QString> interfaceName);
    // The sighting's TXT record as last resolved; the newest of a name's records is the name's record.
    void setTxt(const InstanceKey& key, TxtRecord txt);
    void remove(const InstanceKey& key);
    void clear() { instances_.clear(); }

    // One result per name, sorted by name, in domain "local.": the names of the interfaces of all its
    // sightings, each once, in the order first seen. With `withTxt`, a name shows only once one of its
    // sightings has a TXT record; without, every record is empty.
    std::vector<BrowseResult> results(const QString& type, bool withTxt) const;

private:
    struct Instance {
        std::optional<QString> interfaceName;
        std::uint64_t seen = 0;
        std::optional<TxtRecord> txt;
        std::uint64_t txtResolved = 0;
    };

    std::map<InstanceKey, Instance> instances_;
    std::uint64_t counter_ = 0;
};

} // namespace tavrin::dnssd
