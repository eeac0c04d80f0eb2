/*
 * Estimates the offset between the two clocks from probe round trips and converts peer times with
 * it, falling back to now for implausible results.
 */
#include "link/presence/PeerClock.h"

#include <cmath>

namespace tavrin::link {

bool PeerClock::acceptReply(double sentAt, double peerTime, double now) {
    if (sentAt != lastProbe_ || !std::isfinite(peerTime)) {
        return false;
    }
    const double roundTrip = now - sentAt;
    // The first answer faces just the 1 s limit, since 1.5 times infinity is infinity. After a 0.1
    // s trip the next may take 0.15 s. NaN is refused.
    if (!(roundTrip >= 0 && roundTrip <= kMaxRoundTrip && roundTrip <= 1.5 * roundTrip_)) {
        return false;
    }
    // Sent at 10.0 and answered by 10.2 with peer time 50.0, the offset is 50.0 - 10.1 = 39.9.
    offset_ = peerTime - (sentAt + roundTrip / 2);
    roundTrip_ = roundTrip;
    return true;
}

double PeerClock::toLocal(double peer, double now) const {
    const double local = peer - offset_;
    return std::abs(local - now) <= kMaxDistanceFromNow ? local : now;
}

std::optional<double> PeerClock::confirmationToLocal(double peer, double now) const {
    if (peer == 0) {
        return std::nullopt;
    }
    return toLocal(peer, now);
}

} // namespace tavrin::link
