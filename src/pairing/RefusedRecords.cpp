/*
 * Remembers each refused record as its service and TXT pair, so a repeat stays silent. A caller
 * runs keepOnly on the full result set first, then logs refusals from it.
 */
#include "RefusedRecords.h"

#include "PairingLog.h"
#include "platform/dnssd/Txt.h"

#include <algorithm>

namespace tavrin::pairing {

void RefusedRecords::keepOnly(const std::vector<dnssd::BrowseResult>& results) {
    std::erase_if(logged_, [&](const Logged& logged) {
        return std::none_of(results.begin(), results.end(), [&](const dnssd::BrowseResult& result) {
            return Logged{result.service, result.txt} == logged;
        });
    });
}

void RefusedRecords::log(const dnssd::BrowseResult& result, const RecordProblem& problem) {
    Logged record{result.service, result.txt};
    // A record whose TXT changed compares unequal to its old entry, so it is logged again.
    if (problem.quiet || std::find(logged_.begin(), logged_.end(), record) != logged_.end()) {
        return;
    }
    logged_.push_back(std::move(record));
    pairingLog().info("Ignoring cube record (service: {}, kind: {}): {}", result.service.name,
                      dnssd::txtValue(result.txt, QStringLiteral("kind")).value_or(QString()), problem.reason);
}

} // namespace tavrin::pairing
