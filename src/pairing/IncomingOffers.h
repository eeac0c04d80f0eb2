#pragma once

#include "pairing/CubeRecords.h"
#include "pairing/RefusedRecords.h"
#include "platform/dnssd/Service.h"
#include "platform/net/Endpoint.h"

#include <QByteArray>
#include <QUuid>
#include <map>
#include <optional>
#include <vector>

namespace tavrin::pairing {

// How long a phone waits for a record to be refreshed before it lets an offer lapse, and how long an
// offer that ended is ignored so that a stale cached record cannot bring it back.
inline constexpr double kOfferReadLifetime = 30.0;
inline constexpr double kDismissalPeriod = 60.0;

// An offer aimed at this phone, as listed. Times are Unix seconds.
struct Offer {
    std::vector<net::Endpoint> routes; // never empty; the first is tried first
    OfferRecord record;
    double expiresAt = 0;

    const QByteArray& key() const { return record.key; }
    bool operator==(const Offer&) const = default;
};

// The offers of the cube-service browse results aimed at this phone, and the offers it ignores for a
// while. The pairing controller owns one and decides what a pass means for the offer on screen.
class IncomingOffers {
public:
    struct Context {
        QUuid ownId;
        QByteArray ownKey;                    // this phone's presence key; empty: no offer is read
        std::optional<QByteArray> pullingKey; // the offer being pulled or accepted: its deadline may pass
        std::optional<Offer> restoring;       // an offer shown again after an abandoned pull
        double now = 0;
    };

    struct Pass {
        std::vector<Offer> offers; // by key, bytes compared unsigned
        std::map<QByteArray, DepartureReason> ended;
        bool keepsRestoring = true; // false: the restoring offer was superseded by a fresher record
    };

    Pass read(const std::vector<dnssd::BrowseResult>& results, const Context& context);

    void dismiss(const QByteArray& key, double now);
    bool isDismissed(const QByteArray& key) const { return dismissed_.contains(key); }

    // When the next listed offer other than `excluded` lapses.
    static std::optional<double> earliestExpiry(const std::vector<Offer>& offers,
                                                const std::optional<QByteArray>& excluded);
    // Removes (and dismisses) the listed offers other than `excluded` that have lapsed by `now`.
    void expire(std::vector<Offer>& offers, const std::optional<QByteArray>& excluded, double now);

private:
    std::map<QByteArray, double> dismissed_; // key -> until
    RefusedRecords refused_;
};

} // namespace tavrin::pairing
