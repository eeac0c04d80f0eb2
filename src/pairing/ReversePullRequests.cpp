/*
 * Picks one pull request to dial from the browse results. Readable requests are grouped by nonce,
 * refused ones go to the shared log filter, and nonces already handed out are skipped until reset.
 */
#include "ReversePullRequests.h"

#include "link/connection/PhonePeerDiscovery.h"
#include "platform/dnssd/Txt.h"

#include <map>

namespace tavrin::pairing {

std::optional<ReverseDial> ReversePullRequests::next(const std::vector<dnssd::BrowseResult>& results,
                                                     const QByteArray& offerKey, const NearbyPhone& target,
                                                     const PairingProof& proof) {
    refused_.keepOnly(results);
    std::map<QByteArray, std::vector<net::Endpoint>> candidates;
    for (const auto& result : results) {
        if (dnssd::txtValue(result.txt, QStringLiteral("kind")) != kPullKind) {
            continue;
        }
        auto reading = readPullRequest(result.txt, offerKey, target, proof);
        if (const auto* problem = std::get_if<RecordProblem>(&reading)) {
            refused_.log(result, *problem);
            continue;
        }
        const auto& request = std::get<PullRequest>(reading);
        if (attempted_.contains(request.nonce)) {
            continue;
        }
        // One request seen in two results, with one and two routes, ends up here as a single list
        // of three.
        auto& routes = candidates[request.nonce];
        const auto more = link::PhonePeerDiscovery::routedEndpoints(result);
        routes.insert(routes.end(), more.begin(), more.end());
    }
    if (candidates.empty()) {
        return std::nullopt;
    }
    // The map is sorted by nonce, so of 05 and 09 this call returns 05; 09 stays unmarked for the
    // next call.
    auto& [nonce, routes] = *candidates.begin();
    attempted_.insert(nonce);
    return ReverseDial{nonce, link::PhonePeerDiscovery::orderedRoutes(routes)};
}

} // namespace tavrin::pairing
