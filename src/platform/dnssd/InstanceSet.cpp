/*
 * Stores the sightings of a browse by name, interface and protocol, and merges them into one
 * result per name when asked. A single counter stamps both first sightings and TXT updates;
 * results() uses the stamps to order interfaces and to choose the newest record.
 */
#include "platform/dnssd/InstanceSet.h"

#include <algorithm>

namespace tavrin::dnssd {

void InstanceSet::add(const InstanceKey& key, std::optional<QString> interfaceName) {
    // An existing key keeps its interface, stamp and TXT. The counter still advances, but gaps do
    // no harm since only the order of stamps is used.
    instances_.try_emplace(key, Instance{std::move(interfaceName), ++counter_, std::nullopt, 0});
}

void InstanceSet::setTxt(const InstanceKey& key, TxtRecord txt) {
    const auto found = instances_.find(key);
    // A record for a sighting already removed is dropped, so it cannot bring the service back.
    if (found != instances_.end()) {
        found->second.txt = std::move(txt);
        found->second.txtResolved = ++counter_;
    }
}

void InstanceSet::remove(const InstanceKey& key) {
    instances_.erase(key);
}

std::vector<BrowseResult> InstanceSet::results(const QString& type, bool withTxt) const {
    std::vector<BrowseResult> results;
    // The map is ordered by name first, so each name's sightings are adjacent.
    for (auto begin = instances_.begin(); begin != instances_.end();) {
        auto end = std::find_if(begin, instances_.end(),
                                [&](const auto& entry) { return entry.first.name != begin->first.name; });
        std::vector<const Instance*> sightings;
        for (auto it = begin; it != end; ++it) {
            sightings.push_back(&it->second);
        }
        // Within a name the map is ordered by interface index. If index 3 was seen before index 2,
        // the stamps put 3 first again.
        std::sort(sightings.begin(), sightings.end(), [](auto* a, auto* b) { return a->seen < b->seen; });

        BrowseResult result{{begin->first.name, type}, {}, {}};
        const Instance* newestTxt = nullptr;
        for (const auto* sighting : sightings) {
            if (sighting->interfaceName && std::find(result.interfaces.begin(), result.interfaces.end(),
                                                     *sighting->interfaceName) == result.interfaces.end()) {
                result.interfaces.push_back(*sighting->interfaceName);
            }
            if (sighting->txt && (newestTxt == nullptr || sighting->txtResolved > newestTxt->txtResolved)) {
                newestTxt = sighting;
            }
        }
        if (!withTxt) {
            results.push_back(std::move(result));
        } else if (newestTxt != nullptr) {
            result.txt = *newestTxt->txt;
            results.push_back(std::move(result));
        }
        begin = end;
    }
    return results;
}

} // namespace tavrin::dnssd
