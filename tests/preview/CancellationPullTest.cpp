/*
 * Feeds CancellationPull drag offsets and times by hand and checks its decision to cancel and the
 * card's offset. changed() updates the drag, ended() closes it and returns whether it cancels, and
 * after that offset() depends on the time passed in.
 */
#include "preview/CancellationPull.h"

#include <gtest/gtest.h>
#include <vector>

namespace tavrin::preview {
namespace {

TEST(CancellationPull, OnlyALongMainlyRightwardSwipeCancels) {
    struct Case {
        QSizeF end;
        bool cancels;
    };
    // A cancel needs at least 48 to the right and more right than down: {48, 0} just counts, {48,
    // 48} does not because the two are equal.
    const Case cases[] = {
        {{60, 10}, true}, {{60, -10}, true}, {{60, 70}, false}, {{40, 0}, false},
        {{48, 0}, true},  {{48, 48}, false}, {{-60, 0}, false},
    };
    for (const auto& c : cases) {
        CancellationPull pull;
        pull.changed({}, c.end);
        EXPECT_EQ(pull.ended(c.end, 0), c.cancels) << c.end.width() << ", " << c.end.height();
        EXPECT_FALSE(pull.sample());
    }
}

TEST(CancellationPull, TheCardWaitsForAHorizontalDragAndNeverMovesLeftOfItsPlace) {
    CancellationPull pull;
    // Starting downward leaves the card in place.
    pull.changed({0, 20}, {2, 20});
    // 2 right against 20 down is not a horizontal drag, so no sample exists and the offset is 0.
    EXPECT_FALSE(pull.sample());
    EXPECT_EQ(pull.offset(0), 0);
    // Once more right than down it follows.
    pull.changed({30, 20}, {30, 20});
    ASSERT_TRUE(pull.sample());
    EXPECT_EQ(pull.offset(0), 30);
    // Going back left and past the start keeps it at its place.
    pull.changed({-20, 20}, {-20, 40});
    EXPECT_EQ(pull.offset(0), 0);
    // The sample stays once the drag has begun: its width is held at 0 instead of -20, while its
    // height follows to 40.
    EXPECT_EQ(pull.sample()->translation, QSizeF(0, 40));
}

TEST(CancellationPull, TheCardEasesBackOverAFifthOfASecond) {
    CancellationPull pull;
    pull.changed({}, {40, 0});
    // 40 is short of the 48 needed, so the drag ends without a cancel and the return starts from
    // 40 at time 10.
    EXPECT_FALSE(pull.ended({40, 0}, 10));
    EXPECT_EQ(pull.offset(10), 40);
    const double early = pull.offset(10.05);
    EXPECT_GT(early, 0);
    EXPECT_LT(early, 40);
    EXPECT_LT(pull.offset(10.15), early);
    // Exactly 0 at the end of the duration, not merely close to it.
    EXPECT_EQ(pull.offset(10 + CancellationPull::kResetDuration), 0);
}

} // namespace
} // namespace tavrin::preview
