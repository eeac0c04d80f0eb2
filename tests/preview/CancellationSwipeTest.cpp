/*
 * Drives CancellationSwipe with pointer events and checks what its CancellationPull and its
 * callbacks make of them. SwipedCard owns the clock, the pull and the swipe; play() sends a press,
 * moves and a release or a loss through the gesture set, noting the pull's offset after each move.
 * The swipe reads time through the same clock, so events and easing agree without real waiting.
 */
#include "preview/CancellationSwipe.h"

#include <gtest/gtest.h>
#include <vector>

namespace tavrin::preview {
namespace {

using gestures::PointerPhase;

// A card's swipe on a clock of its own, reporting its cancels and its redraws.
struct SwipedCard {
    // The callbacks hold this, so a SwipedCard must stay where it was made and not be copied or
    // moved.
    SwipedCard() : swipe(pull, [this] { return now; }, [this] { ++cancels; }, [this] { ++redraws; }) {}

    // A touch down at (100, 100), moved through `moves` (offsets from there), then lifted or lost.
    void play(const std::vector<QPointF>& moves, bool lost = false) {
        auto& set = swipe.gestureSet();
        const QPointF origin(100, 100);
        // The press comes before the first step of the clock, and each later event is 0.02 seconds
        // after the one before it.
        set.handle({PointerPhase::Pressed, 0, origin, now});
        QPointF last = origin;
        for (const QPointF& move : moves) {
            now += 0.02;
            last = origin + move;
            set.handle({PointerPhase::Moved, 0, last, now});
            // Read at the time of the move itself, before the release, so the list holds drag
            // positions and no easing.
            offsets.push_back(pull.offset(now));
        }
        now += 0.02;
        if (lost) {
            // A lost touch sends no release; the gesture set is told to cancel whatever it is
            // tracking.
            set.cancelAll();
        } else {
            set.handle({PointerPhase::Released, 0, last, now});
        }
    }

    double now = 5;
    // Declared before swipe, which is built with this pull and keeps driving it; the other order
    // would hand over an object not yet constructed.
    CancellationPull pull;
    CancellationSwipe swipe;
    int cancels = 0;
    int redraws = 0;
    std::vector<double> offsets; // the card's offset after each move
};

TEST(CancellationSwipe, TheCardFollowsAMainlyRightwardDragAndALongOneCancels) {
    struct Case {
        const char* what;
        std::vector<QPointF> moves;
        std::vector<double> offsets;
        bool cancels;
    };
    // In "not far enough" the card follows to 40 but 40 is under the 48 a cancel needs. In "too
    // small to count" the drag is never taken up, so the offset stays 0 at 9. In "down first" the
    // card joins at {30, 20}, once right exceeds down, and jumps straight to 30.
    const Case cases[] = {
        {"a long swipe right", {{30, 5}, {60, 10}}, {30, 60}, true},
        {"right but more down", {{30, 35}, {60, 70}}, {0, 0}, false},
        {"not far enough", {{20, 0}, {40, 0}}, {20, 40}, false},
        {"too small to count", {{6, 0}, {9, 0}}, {0, 0}, false},
        {"down first, then right", {{0, 20}, {30, 20}, {70, 20}}, {0, 30, 70}, true},
        {"back left past its place", {{30, 0}, {-20, 0}}, {30, 0}, false},
    };
    for (const Case& c : cases) {
        SwipedCard card;
        card.play(c.moves);
        // Exact comparison works here because the offsets are whole numbers passed through
        // unchanged.
        EXPECT_EQ(card.offsets, c.offsets) << c.what;
        EXPECT_EQ(card.cancels, c.cancels ? 1 : 0) << c.what;
        EXPECT_FALSE(card.pull.sample()) << c.what;
    }
}

TEST(CancellationSwipe, ALostDragNeverCancelsAndTheCardEasesBack) {
    SwipedCard card;
    // 80 to the right would cancel on a release, so the loss alone makes the difference.
    card.play({{30, 0}, {80, 0}}, true);
    EXPECT_EQ(card.cancels, 0);
    EXPECT_GT(card.redraws, 2) << "every change is drawn";
    EXPECT_TRUE(card.pull.settling(card.now));
    // The loss comes at 5.06, three steps after 5, and easing starts from there: still 80 at that
    // moment, less at 0.09 later, and 0 when the duration is over.
    EXPECT_DOUBLE_EQ(card.pull.offset(card.now), 80);
    EXPECT_GT(card.pull.offset(card.now + 0.09), 0);
    EXPECT_LT(card.pull.offset(card.now + 0.09), 80);
    EXPECT_EQ(card.pull.offset(card.now + CancellationPull::kResetDuration), 0);
    EXPECT_FALSE(card.pull.settling(card.now + CancellationPull::kResetDuration));
}

} // namespace
} // namespace tavrin::preview
