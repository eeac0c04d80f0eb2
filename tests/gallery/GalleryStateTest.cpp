/*
 * Checks the small rules that the gallery's state rests on: when frozen grid insets are let go,
 * what the burn prompt says, which stages of a lift accept more photos or let the grid show, and
 * how the camera row looks meanwhile. Most of it is tables of inputs and expected results. The
 * lift rules are free functions that take the lift as a value, while the insets object keeps
 * state, so the order of its calls matters.
 */
#include "gallery/GalleryInsets.h"
#include "gallery/GalleryLift.h"

#include <gtest/gtest.h>

namespace tavrin::gallery {
namespace {

using namespace Qt::StringLiterals;
using Stage = GalleryLift::Stage;
using photostore::MediaType;

TEST(GalleryInsets, FrozenWhileTheViewerIsOpenReleasedOnceRestored) {
    const QMarginsF safe(0, 47, 0, 34);
    EXPECT_EQ(GalleryInsets::live(safe), (GridInsets{47, 96}));
    struct Case {
        const char* name;
        bool viewerOpen;
        double top, bottom;
        std::optional<double> frozenWidth, width;
        bool released;
    } cases[] = {
        {"matching but the viewer is open", true, 47, 96, 390, 390, false},
        {"half a point off", false, 47.5, 96.5, 390, 390, true},
        {"a point off", false, 48, 96, 390, 390, false},
        {"a point off, width a point off", false, 48, 96, 390, 391, false},
        {"a point off, rotated", false, 48, 96, 390, 844, true},
        {"a point off, no grid to measure", false, 48, 96, 390, std::nullopt, false},
        {"no width frozen: only matching insets", false, 48, 96, std::nullopt, 844, false},
        {"no width frozen, matching", false, 47, 96, std::nullopt, 844, true},
    };
    for (const Case& c : cases) {
        GalleryInsets insets;
        insets.freeze({c.top, c.bottom}, c.frozenWidth);
        // A second freeze before release must change nothing; if it replaced the first, the next
        // check would see insets of 1 and 1.
        insets.freeze({1, 1}, 1);
        EXPECT_EQ(insets.effective(safe), (GridInsets{c.top, c.bottom})) << c.name;
        // Release needs a closed viewer, and then either insets close to the live 47 and 96 or a
        // real change of width. Insets of 47.5 and 96.5 still match, a top of 48 does not; 390 to
        // 391 is no rotation, 390 to 844 is. If either width is absent, the insets alone decide.
        insets.unlockIfRestored(c.viewerOpen, safe, c.width);
        EXPECT_EQ(!insets.frozen(), c.released) << c.name;
        // The frozen width goes together with the insets, and is also absent when none was given
        // to freeze.
        EXPECT_EQ(!insets.frozenWidth(), c.released || !c.frozenWidth) << c.name;
    }
}

// Stacked items get the ids S0, S1 and so on, and the lead is not among them, so a lift with two
// stacked types stands for three items.
GalleryLift lift(MediaType type, std::vector<MediaType> stacked = {}, Stage stage = Stage::Held) {
    GalleryLift made{u"LEAD"_s, type, {}, stage};
    for (std::size_t i = 0; i < stacked.size(); ++i) {
        made.stack.push_back({u"S"_s + QString::number(i), stacked[i]});
    }
    return made;
}

TEST(GalleryLift, BurnPrompt) {
    const struct {
        GalleryLift lift;
        const char* prompt;
    } cases[] = {
        {lift(MediaType::Video), "Drop to Burn Video"},
        {lift(MediaType::Image), "Drop to Burn Photo"},
        {lift(MediaType::Unknown), "Drop to Burn Photo"},
        {lift(MediaType::Image, {MediaType::Image, MediaType::Image}), "Drop to Burn 3 Photos"},
        {lift(MediaType::Video, {MediaType::Image}), "Drop to Burn 2 Items"},
        {lift(MediaType::Video, {MediaType::Video, MediaType::Video}), "Drop to Burn 3 Videos"},
        {lift(MediaType::Unknown, {MediaType::Unknown}), "Drop to Burn 2 Photos"},
    };
    for (const auto& c : cases) {
        // The number is the stack plus the lead, and a single item shows none. A video with one
        // image stacked mixes kinds and becomes "2 Items"; an unknown type is worded as a photo.
        EXPECT_EQ(burnPrompt(c.lift), QString::fromUtf8(c.prompt));
    }
}

TEST(GalleryLift, StagesGateTheStackAndTheGrid) {
    const struct {
        Stage stage;
        bool addsToStack;
    } stages[] = {
        {Stage::Touching, true}, {Stage::Held, true},      {Stage::Burning, false},
        {Stage::ConfirmingDeletion, false}, {Stage::Returning, false}, {Stage::Departing, false},
    };
    for (const auto& s : stages) {
        EXPECT_EQ(canAddToStack(lift(MediaType::Image, {}, s.stage)), s.addsToStack) << int(s.stage);
    }
    EXPECT_FALSE(canAddToStack(std::nullopt));

    // The first argument must be true and a lift present for the grid to show. The third makes the
    // difference for a returning lift, while a held one shows the grid without it. A dismissal
    // flight overrides both.
    EXPECT_FALSE(revealsGridForLift(false, lift(MediaType::Image), false));
    EXPECT_FALSE(revealsGridForLift(true, std::nullopt, true));
    EXPECT_TRUE(revealsGridForLift(true, lift(MediaType::Image), false));
    EXPECT_FALSE(revealsGridForLift(true, lift(MediaType::Image, {}, Stage::Returning), false));
    EXPECT_TRUE(revealsGridForLift(true, lift(MediaType::Image, {}, Stage::Returning), true));
    GalleryLift flying = lift(MediaType::Image);
    flying.dismissalFlight = true;
    EXPECT_FALSE(revealsGridForLift(true, flying, true));

    EXPECT_EQ(windowCornerRadius({}), 55);
    EXPECT_EQ(windowCornerRadius({0, 0, 0, 0}), 55);
    // Once a corner is not zero, the largest of the four counts, here 39; the 55 above stands in
    // when there is none.
    EXPECT_EQ(windowCornerRadius({12, 39, 0, 20}), 39);
}

// The camera waits while a lift is over the grid (in the grid, or lifted out of the viewer) and while
// a capture saves; the row is inert under an open viewer and hidden from assistive technologies unless
// the grid shows through.
TEST(GalleryLift, TheCameraRowWaitsForALiftOverTheGridAndForASave) {
    const struct {
        const char* name;
        bool viewerOpen;
        std::optional<GalleryLift> lift;
        bool saving;
        // In order: the camera is available, the row takes touches, assistive technologies can
        // find the row.
        CameraRowLook look;
    } cases[] = {
        {"nothing", false, std::nullopt, false, {true, true, true}},
        {"a lift in the grid", false, lift(MediaType::Image), false, {false, true, true}},
        {"a capture saving", false, std::nullopt, true, {false, true, true}},
        {"the viewer open", true, std::nullopt, false, {true, false, false}},
        {"a lift out of the viewer", true, lift(MediaType::Image), false, {false, false, true}},
        {"a lift returning into the viewer",
         true,
         lift(MediaType::Image, {}, Stage::Returning),
         false,
         {true, false, false}},
    };
    for (const auto& c : cases) {
        // With the third argument fixed at false, a lift returning into the viewer does not show
        // the grid, so its row looks just as it does under an open viewer with no lift.
        EXPECT_EQ(cameraRowLook(c.viewerOpen, c.lift, false, c.saving), c.look) << c.name;
    }
}

} // namespace
} // namespace tavrin::gallery
