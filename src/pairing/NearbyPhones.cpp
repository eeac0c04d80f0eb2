/*
 * Turns raw browse results into the list of phones to show. Results of another `kind` are skipped
 * silently, while a presence record that cannot be read is logged to `refused`. What remains is
 * gathered in a map by phone id, which folds repeated sightings into one entry, and names are made
 * distinct before the sort because the sort reads the final name.
 */
#include "NearbyPhones.h"

#include "link/connection/DisplayOrder.h"
#include "link/connection/PhonePeerDiscovery.h"
#include "platform/coding/UuidText.h"
#include "platform/dnssd/Txt.h"

#include <map>

namespace tavrin::pairing {
namespace {

void disambiguateSharedNames(std::vector<NearbyPhone>& phones) {
    std::map<QString, int> uses;
    // Counting finishes before any renaming, so every holder of a shared name gets the suffix: two
    // phones called "Anna" both count 2 and both change.
    for (const auto& phone : phones) {
        ++uses[phone.name];
    }
    for (auto& phone : phones) {
        if (uses[phone.name] > 1) {
            phone.name += QStringLiteral(" \u00B7 ") + coding::uuidText(phone.id).right(4);
        }
    }
}

} // namespace

std::vector<NearbyPhone> nearbyPhones(const std::vector<dnssd::BrowseResult>& results, const QUuid& ownId,
                                      RefusedRecords& refused) {
    std::map<QUuid, NearbyPhone> byId;
    for (const auto& result : results) {
        if (dnssd::txtValue(result.txt, QStringLiteral("kind")) != kPresenceKind) {
            continue;
        }
        auto reading = readNearbyPhone(result.txt, ownId);
        if (const auto* problem = std::get_if<RecordProblem>(&reading)) {
            refused.log(result, *problem);
            continue;
        }
        auto phone = std::get<NearbyPhone>(std::move(reading));
        if (dnssd::txtValue(result.txt, QStringLiteral("preview")) == QStringLiteral("1")) {
            phone.previewEndpoints = link::PhonePeerDiscovery::routedEndpoints(result);
        }
        const auto seen = byId.find(phone.id);
        // Routes merge only under the same key. With a different key the later record replaces the
        // earlier one whole, so routes seen for one key are not attached to another.
        if (seen != byId.end() && seen->second.key == phone.key) {
            auto routes = seen->second.previewEndpoints;
            routes.insert(routes.end(), phone.previewEndpoints.begin(), phone.previewEndpoints.end());
            phone.previewEndpoints = link::PhonePeerDiscovery::orderedRoutes(routes);
        }
        byId.insert_or_assign(phone.id, std::move(phone));
    }
    std::vector<NearbyPhone> phones;
    for (auto& [id, phone] : byId) {
        phones.push_back(std::move(phone));
    }
    disambiguateSharedNames(phones);
    link::sortForDisplay(phones, [](const NearbyPhone& phone) { return phone.name; },
                         [](const NearbyPhone& phone) { return phone.id; });
    return phones;
}

} // namespace tavrin::pairing
