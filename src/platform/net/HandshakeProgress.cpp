#include "platform/net/HandshakeProgress.h"

#include <tuple>

namespace tavrin::net {

HandshakeStanding standingOf(const HandshakeProgress& progress) {
    if (!progress.peerSilence) {
        // Not read yet: what came waits for us.
        if (progress.bytesReceived > 0) {
            return HandshakeStanding::Arriving;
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
    const auto worth = [](const HandshakeProgress& progress, bool isNewcomer) {
        return std::make_tuple(standingOf(progress), progress.bytesReceived, !isNewcomer, progress.age);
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
