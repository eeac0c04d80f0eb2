/*
 * Decides, update by update, which chips are in flight during a transfer. The first update gives
 * the chips their thresholds and sorts both lanes; each update measures how fast the progress
 * moved, drops ended flights and lets the lanes spawn chips the front has just passed. The lanes
 * are kept once built, so a new transfer needs a fresh object.
 */
#include "demo/FragmentPlayback.h"

#include <algorithm>

namespace tavrin::demo {

namespace {

FragmentPlayback::Lane makeLane(const std::vector<DebrisChip>& chips, const DissolveFront& front) {
    FragmentPlayback::Lane lane;
    lane.candidates.reserve(chips.size());
    for (const DebrisChip& chip : chips) {
        lane.candidates.push_back({chip, front.threshold(chip.position)});
    }
    // The search in spawn needs ascending thresholds; the stable sort keeps chips with equal
    // thresholds in their given order, so runs repeat.
    std::stable_sort(lane.candidates.begin(), lane.candidates.end(),
                     [](const auto& a, const auto& b) { return a.threshold < b.threshold; });
    return lane;
}

// How one lane spawns: its credit per second (a base and a share that grows with speed), its limit and
// the shortest flight and the spread of flights.
struct LaneRule {
    bool receiving;
    double baseRate;
    double speedRate;
    int limit;
    double shortestTravel;
    double travelSpread;
};
constexpr LaneRule kOutgoingRule{false, 93, 45, FragmentPlayback::kMaxOutgoing, 0.18, 0.12};
constexpr LaneRule kIncomingRule{true, 111, 57, FragmentPlayback::kMaxIncoming, 0.24, 0.18};

void spawn(FragmentPlayback& playback, FragmentPlayback::Lane& lane, const LaneRule& rule, double previous,
           double progress, double t, double interval, double speedShare, double speed) {
    // At 60 updates a second and a rate of 0.2, speedShare is about 0.32 and an outgoing lane
    // earns about 1.79: from zero credit, one chip may spawn and 0.79 is carried over.
    lane.credit = std::min(interval * (rule.baseRate + rule.speedRate * speedShare) + lane.credit,
                           FragmentPlayback::kMaxCredit);
    const int n = std::min(rule.limit - playback.activeCount(rule.receiving), static_cast<int>(lane.credit));
    if (n <= 0) {
        return;
    }
    // Thresholds above the previous progress and up to the new one count, so a chip exactly on the
    // boundary is not taken twice.
    auto candidate = std::upper_bound(lane.candidates.begin(), lane.candidates.end(), previous,
                                      [](double value, const auto& c) { return value < c.threshold; });
    for (int spawned = 0; spawned < n && candidate != lane.candidates.end() && candidate->threshold <= progress;
         ++spawned, ++candidate) {
        const double travel = (rule.shortestTravel + rule.travelSpread * candidate->chip.random) / speed;
        playback.active.push_back({candidate->chip, rule.receiving, t, travel});
        lane.credit -= 1;
    }
}

} // namespace

int FragmentPlayback::activeCount(bool receiving) const {
    return static_cast<int>(
        std::count_if(active.begin(), active.end(), [receiving](const Fragment& f) { return f.receiving == receiving; }));
}

void FragmentPlayback::update(double progress, double t, const DissolveFront& front,
                              const std::vector<DebrisChip>& outgoingChips, const std::vector<DebrisChip>& incomingChips) {
    if (!outgoing || !incoming) {
        outgoing = makeLane(outgoingChips, front);
        incoming = makeLane(incomingChips, front);
    }
    const double dt = lastTime ? t - *lastTime : t;
    const double previous = lastProgress;
    lastProgress = progress;
    lastTime = t;
    // The floor keeps the rate finite when two updates share a time.
    const double interval = std::max(dt, 1.0 / 120);
    const double rate = std::max((progress - previous) / interval, 0.0);

    // Ended flights go first, since those still listed count against the lanes' limits.
    std::erase_if(active, [t](const Fragment& f) { return t >= f.startedAt + f.travel; });

    if (rate > 0 && progress < 1) {
        const double speedShare = rate / (rate + 0.42);
        const double speed = 1 + 0.85 * rate / (rate + 0.65);
        spawn(*this, *outgoing, kOutgoingRule, previous, progress, t, interval, speedShare, speed);
        spawn(*this, *incoming, kIncomingRule, previous, progress, t, interval, speedShare, speed);
    }
}

} // namespace tavrin::demo
