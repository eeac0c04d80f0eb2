/*
 * Turns one set of browse results into a sorted list of the offers aimed at this phone, plus those
 * that ended. A pass drops lapsed dismissals, sorts the records into found, ended and expired, and
 * settles conflicts between the three after the loop. Keys that ended go into the dismissal map,
 * which the next passes check; expire() feeds the same map between passes.
 */
#include "IncomingOffers.h"

#include "link/connection/PhonePeerDiscovery.h"
#include "platform/dnssd/Txt.h"

#include <algorithm>

namespace tavrin::pairing {
namespace {

bool keyBefore(const Offer& a, const Offer& b) {
    // QByteArray compares as unsigned bytes, a prefix first.
    return a.key() < b.key();
}

} // namespace

IncomingOffers::Pass IncomingOffers::read(const std::vector<dnssd::BrowseResult>& results, const Context& context) {
    std::erase_if(dismissed_, [&](const auto& entry) { return entry.second <= context.now; });
    refused_.keepOnly(results);
    Pass pass;
    std::map<QByteArray, Offer> found;
    std::vector<QByteArray> expired;
    // Without a presence key no record is read, yet a restored offer can still be listed below.
    for (const auto& result : context.ownKey.isEmpty() ? std::vector<dnssd::BrowseResult>{} : results) {
        if (dnssd::txtValue(result.txt, QStringLiteral("kind")) != kOfferKind) {
            continue;
        }
        auto reading = readOfferRecord(result.txt, context.ownId, context.ownKey);
        if (const auto* problem = std::get_if<RecordProblem>(&reading)) {
            refused_.log(result, *problem);
            continue;
        }
        const auto& offerReading = std::get<OfferReading>(reading);
        const QByteArray key = std::visit([](const auto& read) { return read.key; }, offerReading);
        if (isDismissed(key)) {
            continue;
        }
        if (const auto* ended = std::get_if<EndedOffer>(&offerReading)) {
            pass.ended[key] = ended->reason;
            continue;
        }
        const auto& record = std::get<OfferRecord>(offerReading);
        const bool pulling = context.pullingKey == key;
        // The lifetime counts from this read: with now at 1000 and a deadline of 1100, the offer
        // lapses at 1030 unless a later pass renews it.
        const double expiresAt = std::min(record.deadlineUnix, context.now + kOfferReadLifetime);
        if (context.restoring && context.restoring->key() == key && pass.keepsRestoring) {
            // A record that lapses sooner than the restored offer counts as older, so the restored
            // copy stays while it is live. Otherwise the record replaces it.
            if (expiresAt < context.restoring->expiresAt && context.restoring->expiresAt > context.now) {
                found[key] = *context.restoring;
                continue;
            }
            pass.keepsRestoring = false;
        }
        // Expired keys are only collected here, because another result may still carry the same
        // offer with a later deadline.
        if (record.deadlineUnix <= context.now && !pulling) {
            expired.push_back(key);
            continue;
        }
        auto routes = link::PhonePeerDiscovery::routedEndpoints(result);
        const auto seen = found.find(key);
        if (seen != found.end()) {
            // For duplicates the later expiry wins. Equal expiries, as when both deadlines lie
            // beyond the 30 s cap, pool their routes.
            if (seen->second.expiresAt > expiresAt) {
                continue;
            }
            if (seen->second.expiresAt == expiresAt) {
                auto merged = seen->second.routes;
                merged.insert(merged.end(), routes.begin(), routes.end());
                routes = link::PhonePeerDiscovery::orderedRoutes(merged);
            }
        }
        if (routes.empty()) {
            continue;
        }
        found[key] = Offer{std::move(routes), record, expiresAt};
    }
    for (const auto& key : expired) {
        if (!found.contains(key) && !pass.ended.contains(key)) {
            pass.ended[key] = DepartureReason::Expired;
        }
    }
    // An end beats a live record of the same key, whichever was read first.
    for (const auto& [key, reason] : pass.ended) {
        found.erase(key);
        dismiss(key, context.now);
    }
    const auto& restoring = context.restoring;
    // A restored offer that no result mentioned stays listed until its own expiry.
    if (restoring && pass.keepsRestoring && !found.contains(restoring->key()) &&
        !pass.ended.contains(restoring->key()) && restoring->expiresAt > context.now) {
        found[restoring->key()] = *restoring;
    }
    for (auto& [key, offer] : found) {
        pass.offers.push_back(std::move(offer));
    }
    std::sort(pass.offers.begin(), pass.offers.end(), keyBefore);
    return pass;
}

void IncomingOffers::dismiss(const QByteArray& key, double now) {
    dismissed_[key] = now + kDismissalPeriod;
}

std::optional<double> IncomingOffers::earliestExpiry(const std::vector<Offer>& offers,
                                                     const std::optional<QByteArray>& excluded) {
    std::optional<double> earliest;
    for (const auto& offer : offers) {
        // An empty `excluded` equals no key, so it leaves no offer out.
        if (offer.key() != excluded && (!earliest || offer.expiresAt < *earliest)) {
            earliest = offer.expiresAt;
        }
    }
    return earliest;
}

void IncomingOffers::expire(std::vector<Offer>& offers, const std::optional<QByteArray>& excluded, double now) {
    std::erase_if(offers, [&](const Offer& offer) {
        if (offer.key() == excluded || offer.expiresAt > now) {
            return false;
        }
        dismiss(offer.key(), now);
        return true;
    });
}

} // namespace tavrin::pairing
