#include "clipboardtab/PasteMask.h"

#include <gtest/gtest.h>

namespace tavrin::clipboardtab {
namespace {

TEST(PasteMask, GrowsFromAPointToTheCardThenBleedsItsSoftEdgeOffIt) {
    const QSizeF card(120, 162);
    const double radius = 25.8;
    const double bleed = PasteMask::kBoardBleed;
    struct Case {
        double progress;
        QSizeF size;
        double cornerRadius, blur;
    };
    const Case cases[] = {
        {0, {2, 2}, 1, 1},                                          // a blurred 2 x 2 spot at the centre
        {0.12, {2 + 118 / 6.0, 2 + 160 / 6.0}, 1 + 24.8 / 6, 6},    // the blur rises quickly
        {0.24, {2 + 118 / 3.0, 2 + 160 / 3.0}, 1 + 24.8 / 3, 11},   // and is whole from a third of the growth
        {0.72, card, radius, 11},                                   // the whole card, still soft-edged
        {0.86, {120 + bleed, 162 + bleed}, radius + bleed / 2, 11}, // the soft edge halfway off the card
        {1, {120 + 2 * bleed, 162 + 2 * bleed}, radius + bleed, 11},
        {1.3, {120 + 2 * bleed, 162 + 2 * bleed}, radius + bleed, 11}, // an overshoot stays at the end
        {-0.2, {2, 2}, 1, 1},
    };
    for (const Case& c : cases) {
        const PasteMask mask = PasteMask::at(c.progress, card, radius, bleed);
        EXPECT_NEAR(mask.size.width(), c.size.width(), 1e-9) << c.progress;
        EXPECT_NEAR(mask.size.height(), c.size.height(), 1e-9) << c.progress;
        EXPECT_NEAR(mask.cornerRadius, c.cornerRadius, 1e-9) << c.progress;
        EXPECT_NEAR(mask.blur, c.blur, 1e-9) << c.progress;
    }
}

TEST(PasteMask, TheRetiredCardStaysWholeUntilTheMaskHasGrownThenFades) {
    const std::pair<double, double> cases[] = {{0, 1}, {0.5, 1}, {0.7199, 1}, {0.72, 1}, {0.86, 0.5}, {1, 0}, {1.2, 0}};
    for (const auto& [progress, opacity] : cases) {
        EXPECT_NEAR(pasteRetirementOpacity(progress), opacity, 1e-9) << progress;
    }
}

} // namespace
} // namespace tavrin::clipboardtab
