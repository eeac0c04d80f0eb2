#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace tavrin::net {

// How far the handshake of an accepted connection has come, at one moment.
struct HandshakeProgress {
    double age = 0; // seconds since the connection was accepted
    // Seconds the peer has kept the handshake waiting: since the later of the handshake's start, the
    // peer's last bytes and our answer to its first flight. None before the handshake starts: until then
    // it waits for us, not we for it.
    std::optional<double> peerSilence;
    bool answered = false;           // the peer's first flight was whole and has been answered
    std::uint64_t bytesReceived = 0; // from the peer so far

    bool operator==(const HandshakeProgress&) const = default;
};

// A peer on the local network sends its next bytes well within this after a connection opens or after
// its last bytes were answered; one that has kept the handshake waiting longer is idle or stalled.
inline constexpr double kHandshakeRoundTrip = 0.25;

// What a handshake in progress is worth keeping, least first.
enum class HandshakeStanding {
    Idle,     // it kept the handshake waiting for a round trip, or has sent nothing for one since it came
    Fresh,    // accepted less than a round trip ago, nothing yet
    Arriving, // its first flight is coming in
    Waiting,  // its first flight is here and waits for the handshake to start: it waits for us
    Answered, // its first flight was answered, and its next one is due within the round trip
};

HandshakeStanding standingOf(const HandshakeProgress& progress);

// Which of `holders` gives way to `newcomer` when there is room for one less: the index of a holder, or
// `holders.size()` for the newcomer itself. Of those of the lowest standing, the one that got least far
// gives way (fewest bytes: a hello sent a byte at a time gives way to a whole one; bytes that wait for
// the handshake to start count alike, however many), of those the newest, and the newcomer before any
// holder alike. So a handshake that moves is never dropped for one that does not, a hello that is not
// answered yet never takes the place of one that was or of one that waits to be, and the ones that do
// not move stay in the order they came.
std::size_t handshakeToDrop(const std::vector<HandshakeProgress>& holders, const HandshakeProgress& newcomer);

} // namespace tavrin::net
