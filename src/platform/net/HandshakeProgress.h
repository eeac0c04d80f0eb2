#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace tavrin::net {

// How far the handshake of an accepted connection has come, at one moment.
struct HandshakeProgress {
    double age = 0;                         // seconds since the connection was accepted
    std::optional<double> sinceLastArrival; // seconds since bytes last came from the peer; none yet
    bool answered = false;                  // the peer's first flight was whole and has been answered
    std::uint64_t bytesReceived = 0;        // from the peer so far

    bool operator==(const HandshakeProgress&) const = default;
};

// A peer on the local network sends its next bytes well within this after a connection opens or after
// its last bytes were answered; one that has sent nothing for longer is idle or stalled.
inline constexpr double kHandshakeRoundTrip = 0.5;

// What a handshake in progress is worth keeping, least first.
enum class HandshakeStanding {
    Idle,     // nothing for a round trip: since it was accepted, or since its last bytes
    Fresh,    // accepted less than a round trip ago, nothing yet
    Arriving, // bytes within the last round trip
    Answered, // its first flight was answered, and bytes came within the last round trip
};

HandshakeStanding standingOf(const HandshakeProgress& progress);

// Which of `candidates` gives way when there is room for one less: of those of the lowest standing, the
// one that got least far (fewest bytes: a hello sent a byte at a time gives way to a whole one), of
// those the newest (smallest age). So a handshake that moves is never dropped for one that does not,
// and the ones that do not stay in the order they came. `candidates` must not be empty.
std::size_t handshakeToDrop(const std::vector<HandshakeProgress>& candidates);

} // namespace tavrin::net
