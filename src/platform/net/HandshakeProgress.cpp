#include "platform/net/HandshakeProgress.h"

namespace tavrin::net {

HandshakeStanding standingOf(const HandshakeProgress& progress) {
    if (!progress.sinceLastArrival) {
        return progress.age < kHandshakeRoundTrip ? HandshakeStanding::Fresh : HandshakeStanding::Idle;
    }
    if (*progress.sinceLastArrival >= kHandshakeRoundTrip) {
        return HandshakeStanding::Idle;
    }
    return progress.answered ? HandshakeStanding::Answered : HandshakeStanding::Arriving;
}

std::size_t handshakeToDrop(const std::vector<HandshakeProgress>& candidates) {
    std::size_t chosen = 0;
    for (std::size_t i = 1; i < candidates.size(); ++i) {
        const HandshakeStanding standing = standingOf(candidates[i]);
        const HandshakeStanding least = standingOf(candidates[chosen]);
        const HandshakeProgress& candidate = candidates[i];
        const HandshakeProgress& current = candidates[chosen];
        if (standing != least) {
            if (standing < least) {
                chosen = i;
            }
        } else if (candidate.bytesReceived != current.bytesReceived) {
            if (candidate.bytesReceived < current.bytesReceived) {
                chosen = i;
            }
        } else if (candidate.age < current.age) {
            chosen = i;
        }
    }
    return chosen;
}

} // namespace tavrin::net
