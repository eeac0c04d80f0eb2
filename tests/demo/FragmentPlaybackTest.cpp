/*
 * Checks when chips of the dissolving cube become flying fragments. An update gives
 * FragmentPlayback a progress and a time; it compares them with lastProgress and lastTime, spawns
 * newly passed chips in an outgoing and an incoming lane, and removes flights that have ended. The
 * tests set the last time, and once the last progress, by hand to choose the size of the first
 * step.
 */
#include "demo/FragmentPlayback.h"

#include <gtest/gtest.h>

namespace tavrin::demo {
namespace {

// A row of chips across the cube's extent, thresholds rising left to right.
std::vector<DebrisChip> rowOfChips(int count) {
    std::vector<DebrisChip> chips;
    for (int i = 0; i < count; ++i) {
        // With 200 chips x runs from 0.2015 to 0.7985. The chip's last value cycles from 0 to 0.9,
        // so runs repeat without a random generator.
        const double x = 0.2 + 0.6 * (i + 0.5) / count;
        chips.push_back({QPointF(x, 0.5), DebrisSample{0x336699, 1}, (i % 10) / 10.0});
    }
    return chips;
}

const DissolveFront kFront{QSizeF(136, 118.4), 2};

TEST(FragmentPlayback, ProgressThatStandsStillSpawnsNothing) {
    const auto chips = rowOfChips(200);
    FragmentPlayback playback;
    // Puts the playback in the middle of a transfer; otherwise the first update would count as a
    // step up to 0.3 and spawn chips.
    playback.lastProgress = 0.3;
    playback.lastTime = 1.0;
    for (double t = 1.0; t < 1.5; t += 1.0 / 60) {
        playback.update(0.3, t, kFront, chips, chips);
    }
    EXPECT_TRUE(playback.active.empty());
    ASSERT_TRUE(playback.outgoing && playback.incoming);
    EXPECT_TRUE(std::is_sorted(playback.outgoing->candidates.begin(), playback.outgoing->candidates.end(),
                               [](const auto& a, const auto& b) { return a.threshold < b.threshold; }));
}

TEST(FragmentPlayback, ALeapSpawnsAtMostNinePerLaneAndThePassedChipsNeverFollow) {
    const auto chips = rowOfChips(200);
    FragmentPlayback playback;
    playback.lastTime = 0.5;
    playback.update(0.6, 0.6, kFront, chips, chips);
    EXPECT_EQ(playback.activeCount(false), 9);
    EXPECT_EQ(playback.activeCount(true), 9);
    // The first nine in threshold order, leaving at 0.6 s with flights shortened by the speed.
    const auto& lane = playback.outgoing->candidates;
    // The outgoing lane is spawned first, so it fills the first nine places of active, and spawned
    // chips stay in candidates. A chip with random 0.5 has to fly for less than 0.18 + 0.06 = 0.24
    // s.
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(playback.active[i].chip, lane[i].chip);
        EXPECT_EQ(playback.active[i].startedAt, 0.6);
        EXPECT_LT(playback.active[i].travel, 0.18 + 0.12 * lane[i].chip.random);
    }
    // Progress moves on a little: only chips beyond 0.6 may come, none of those passed in the leap.
    playback.update(0.62, 0.6 + 1.0 / 60, kFront, chips, chips);
    for (const auto& fragment : playback.active) {
        const double threshold = kFront.threshold(fragment.chip.position);
        EXPECT_TRUE(fragment.startedAt == 0.6 || threshold > 0.6) << threshold;
    }
}

TEST(FragmentPlayback, LanesStopAtTheirLimitsAndFinishedFlightsLeave) {
    // So many chips keep the supply from running out, and the limits decide. The highest counts
    // are tracked because flights end along the way; equality shows that a limit is reached and
    // not exceeded.
    const auto chips = rowOfChips(2000);
    FragmentPlayback playback;
    playback.lastTime = 0;
    double t = 0;
    double progress = 0;
    int mostOutgoing = 0;
    int mostIncoming = 0;
    // Updates closer together than 1/120 s still earn that much credit each.
    for (int frame = 0; frame < 100; ++frame) {
        t += 0.002;
        progress += 0.002;
        playback.update(progress, t, kFront, chips, chips);
        mostOutgoing = std::max(mostOutgoing, playback.activeCount(false));
        mostIncoming = std::max(mostIncoming, playback.activeCount(true));
        for (const auto& fragment : playback.active) {
            ASSERT_LT(t, fragment.startedAt + fragment.travel);
        }
    }
    EXPECT_EQ(mostOutgoing, FragmentPlayback::kMaxOutgoing);
    EXPECT_EQ(mostIncoming, FragmentPlayback::kMaxIncoming);
}

TEST(FragmentPlayback, AtFullProgressNothingSpawnsAndTheLastFlightsEnd) {
    const auto chips = rowOfChips(200);
    FragmentPlayback playback;
    playback.lastTime = 0;
    playback.update(0.95, 0.1, kFront, chips, chips);
    ASSERT_FALSE(playback.active.empty());
    const std::size_t flying = playback.active.size();
    playback.update(1.0, 0.11, kFront, chips, chips);
    EXPECT_EQ(playback.active.size(), flying);
    // Flights here stay below 0.18 + 0.12 · 0.9 = 0.288 s, so 1.9 s after the spawn they are over.
    playback.update(1.0, 2.0, kFront, chips, chips);
    EXPECT_TRUE(playback.active.empty());
}

TEST(FragmentPlayback, NoChipsNoFragments) {
    FragmentPlayback playback;
    playback.update(0.5, 0.3, kFront, {}, {});
    EXPECT_TRUE(playback.active.empty());
}

} // namespace
} // namespace tavrin::demo
