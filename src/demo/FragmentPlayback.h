#pragma once

#include "demo/Debris.h"
#include "demo/DissolveFront.h"

#include <optional>
#include <vector>

namespace tavrin::demo {

// The fragments in flight during one transfer: chips leaving the sending card for the left edge and
// chips flying from the right edge into the arriving card. The front releases chips in threshold order
// as the progress moves; how many may spawn is limited by a credit that grows with time and speed.
struct FragmentPlayback {
    struct Candidate {
        DebrisChip chip;
        double threshold = 0;
    };
    // One card's chips by ascending threshold, with the credit of fragments it may still spawn.
    struct Lane {
        std::vector<Candidate> candidates;
        double credit = 0;
    };
    struct Fragment {
        DebrisChip chip;
        bool receiving = false; // flying into the arriving card
        double startedAt = 0;   // seconds after release
        double travel = 0;      // flight duration in seconds
    };

    static constexpr int kMaxOutgoing = 36;
    static constexpr int kMaxIncoming = 48;
    static constexpr double kMaxCredit = 9;

    std::vector<Fragment> active;
    std::optional<Lane> outgoing;
    std::optional<Lane> incoming;
    double lastProgress = 0;
    std::optional<double> lastTime;

    // Moves to `progress` at `t` seconds after release: drops ended flights and spawns the chips the
    // front passed since the last update, as far as each lane's limit and credit allow. Chips passed
    // while a lane could not spawn are never spawned later. The lanes are built on the first update.
    void update(double progress, double t, const DissolveFront& front, const std::vector<DebrisChip>& outgoingChips,
                const std::vector<DebrisChip>& incomingChips);

    int activeCount(bool receiving) const;
};

} // namespace tavrin::demo
