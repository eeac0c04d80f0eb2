#pragma once

#include <limits>
#include <optional>

namespace tavrin::link {

// The estimate of the peer's media clock against ours, from request-and-answer probes. Times on the wire
// are on the clock of the side that answers probes; the probing side converts both ways with the
// offset, the answering side keeps offset 0. Until an answer is accepted the offset is 0.
class PeerClock {
public:
    // A probe goes out at most every this many seconds.
    static constexpr double kProbeInterval = 5.0;
    // Answers with a longer round trip are not trusted.
    static constexpr double kMaxRoundTrip = 1.0;
    // A converted time farther than this from now is not believed; now is used instead.
    static constexpr double kMaxDistanceFromNow = 5.0;

    // Peer clock minus local clock.
    double offset() const { return offset_; }
    // Of the last accepted answer; infinity before the first.
    double roundTrip() const { return roundTrip_; }
    bool hasEstimate() const { return roundTrip_ != std::numeric_limits<double>::infinity(); }

    bool isProbeDue(double now) const { return now - lastProbe_ >= kProbeInterval; }
    // Records a probe sent at `now`; the request carries `now`.
    void probeSent(double now) { lastProbe_ = now; }
    // Takes an answer to the latest probe whose round trip is at most 1 s and at most 1.5 times the last
    // accepted one; the answer is assumed to be taken half-way. Returns whether it was taken.
    bool acceptReply(double sentAt, double peerTime, double now);

    double toPeer(double local) const { return local + offset_; }
    // A peer time on the local clock, or `now` when that lies more than 5 s away from it.
    double toLocal(double peer, double now) const;
    // A confirmation time from a file-saved answer: 0 is none.
    std::optional<double> confirmationToLocal(double peer, double now) const;

    // A new session starts without an estimate.
    void reset() { *this = PeerClock(); }

private:
    double offset_ = 0;
    double roundTrip_ = std::numeric_limits<double>::infinity();
    double lastProbe_ = -std::numeric_limits<double>::infinity();
};

} // namespace tavrin::link
