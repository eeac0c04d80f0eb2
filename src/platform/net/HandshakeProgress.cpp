#include "platform/net/HandshakeProgress.h"

#include <tuple>

namespace tavrin::net {

HandshakeStanding standingOf(const HandshakeProgress& progress) {
    if (!progress.peerSilence) {
        // Not read yet: what came waits for us.
        if (progress.bytesReceived > 0) {
            return HandshakeStanding::Waiting;
        }
        return progress.age < kHandshakeRoundTrip ? HandshakeStanding::Fresh : HandshakeStanding::Idle;
    }
    if (*progress.peerSilence >= kHandshakeRoundTrip) {
        return HandshakeStanding::Idle;
    }
    if (progress.answered) {
        return HandshakeStanding::Answered;
    }
    return progress.bytesReceived > 0 ? HandshakeStanding::Arriving : HandshakeStanding::Fresh;
}

std::size_t handshakeToDrop(const std::vector<HandshakeProgress>& holders, const HandshakeProgress& newcomer) {
    // Less is dropped first: lower standing, fewer bytes, then the newer (the newcomer newest of all).
    // Bytes that wait for the handshake to start are not compared: a peer may send any number of them,
    // and what waits for us is taken in the order it came.
    const auto worth = [](const HandshakeProgress& progress, bool isNewcomer) {
        const HandshakeStanding standing = standingOf(progress);
        const std::uint64_t bytes = standing == HandshakeStanding::Waiting ? 0 : progress.bytesReceived;
        return std::make_tuple(standing, bytes, !isNewcomer, progress.age);
    };
    std::size_t chosen = holders.size();
    auto least = worth(newcomer, true);
    for (std::size_t i = 0; i < holders.size(); ++i) {
        const auto candidate = worth(holders[i], false);
        if (candidate < least) {
            least = candidate;
            chosen = i;
        }
    }
    return chosen;
}

} // namespace tavrin::net
