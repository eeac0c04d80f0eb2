/*
 * Checks when the cards of a sent stack leave the screen edge and when the stack is dropped, on a
 * virtual clock that starts at 10 s. Each test adds a stack with its release time, acknowledges
 * cards, then reads the departures or advances the clock. Three figures explain the expected
 * times: a card waits at least 0.22 s after release, cards on one edge leave 0.08 s apart, and a
 * card is gone 0.26 s after it departs.
 */
#include "FakeOutgoingLink.h"
#include "outgoing/OutgoingPreviews.h"

#include <gtest/gtest.h>

namespace tavrin::outgoing {
namespace {

using Edge = link::TavrinFilePreview::Edge;

class OutgoingPreviewsTest : public ::testing::Test {
protected:
    double now() const { return scheduler.clock().mediaTime(); }
    // Only for a stack still in the list, as the result of the lookup is dereferenced unchecked.
    const OutgoingPreview& preview(const link::TavrinFilePreview& stack) const { return *previews.find(stack.id); }
    double departure(const link::TavrinFilePreview& stack, int item) const {
        // Throws, and so fails the test, when the card has no departure yet.
        return preview(stack).departures.at(stack.items.at(static_cast<std::size_t>(item)).id);
    }

    // Declared before the previews, which hold on to it, so that it is built first and destroyed
    // last.
    ManualScheduler scheduler{10.0};
    int changes = 0;
    OutgoingPreviews previews{scheduler, [this] { ++changes; }};
};

TEST_F(OutgoingPreviewsTest, DeparturesKeepTheirEarliestTimeAndSpacingPerEdge) {
    const double release = now();
    const auto first = stackOf(2);
    previews.add(first, link::Destination::Photos, Edge::Left, release);

    // Confirmed 0.05 s after release: no earlier than 0.22 s after it; the next 0.08 s after that.
    scheduler.advance(0.05);
    // Both are confirmed at 10.05, before the earliest departure at 10.22, so the second follows
    // at 10.30.
    previews.acknowledge(first.items[0].id, first.id, now());
    previews.acknowledge(first.items[1].id, first.id, now());
    EXPECT_DOUBLE_EQ(departure(first, 0), release + 0.22);
    EXPECT_DOUBLE_EQ(departure(first, 1), release + 0.30);
    previews.acknowledge(first.items[0].id, first.id, now() + 5);
    EXPECT_DOUBLE_EQ(departure(first, 0), release + 0.22) << "a late receipt cannot move a departure";

    // A stack queued after it on the same edge continues the spacing; the other edge has its own.
    const auto second = stackOf(1);
    const auto right = stackOf(1);
    previews.add(second, link::Destination::Files, Edge::Left, release);
    // Released a second earlier, so its 0.22 s wait is already over and only the confirmation time
    // can hold it back.
    previews.add(right, link::Destination::Files, Edge::Right, release - 1);
    // Without a confirmation time the spacing decides: the last card on this edge leaves at 10.30,
    // so this one leaves at 10.38.
    previews.acknowledge(second.items[0].id, second.id, std::nullopt);
    previews.acknowledge(right.items[0].id, right.id, now() + 2);
    EXPECT_DOUBLE_EQ(departure(second, 0), release + 0.38);
    EXPECT_DOUBLE_EQ(departure(right, 0), now() + 2) << "a future confirmation delays the departure";

    EXPECT_DOUBLE_EQ(*previews.departureEnd(Edge::Left), release + 0.38 + 0.26);
    EXPECT_DOUBLE_EQ(preview(second).anchorY, preview(first).anchorY) << "stacks on one edge share its anchor";
}

TEST_F(OutgoingPreviewsTest, DepartureEndIsNoneUntilACardDeparts) {
    const auto stack = stackOf(0);
    // With the release a second in the past, an acknowledged card departs at once.
    previews.add(stack, link::Destination::Photos, Edge::Left, now() - 1);
    EXPECT_TRUE(previews.hasPresentation(Edge::Left));
    EXPECT_FALSE(previews.hasPresentation(Edge::Right));
    EXPECT_EQ(previews.departureEnd(Edge::Left), std::nullopt);

    previews.acknowledge(QUuid::createUuid(), stack.id, now());
    EXPECT_EQ(previews.departureEnd(Edge::Left), std::nullopt) << "an unknown item is ignored";
    // A stack without items is one card whose id is the stack's.
    EXPECT_EQ(preview(stack).itemIDs(), std::vector<QUuid>{stack.id});
    previews.acknowledge(stack.id, stack.id, now());
    EXPECT_DOUBLE_EQ(*previews.departureEnd(Edge::Left), now() + 0.26);

    // Stops just short of the 0.26 s, so the two steps pin the removal to that moment.
    scheduler.advance(0.2599);
    EXPECT_EQ(previews.list().size(), 1u);
    scheduler.advance(0.0001);
    EXPECT_TRUE(previews.list().empty()) << "gone 0.26 s after its last card departed";
}

TEST_F(OutgoingPreviewsTest, AnInterruptedStackKeepsOnlyItsDepartingCards) {
    const auto stack = stackOf(5);
    previews.add(stack, link::Destination::Photos, Edge::Right, now() - 1);
    // The two acknowledged cards depart at 10.00 and 10.08; the other three have no departure and
    // go with the discard.
    previews.acknowledge(stack.items[0].id, stack.id, now());
    previews.acknowledge(stack.items[1].id, stack.id, now());
    previews.discardUnsent(stack.id);
    EXPECT_EQ(preview(stack).visibleItemIDs(), (std::vector<QUuid>{stack.items[0].id, stack.items[1].id}));

    // At 10.26 the first card's time is up, while the second stays until 10.34.
    scheduler.advance(0.26);
    EXPECT_EQ(preview(stack).visibleItemIDs(), std::vector<QUuid>{stack.items[1].id});
    scheduler.advance(0.08);
    EXPECT_TRUE(previews.list().empty());

    const auto unsent = stackOf(3);
    previews.add(unsent, link::Destination::Photos, Edge::Right, now());
    previews.discardUnsent(unsent.id);
    EXPECT_TRUE(previews.list().empty()) << "nothing departing: dropped at once";
}

TEST_F(OutgoingPreviewsTest, RemovalsAfterTheListIsGoneDoNothing) {
    auto owned = std::make_unique<OutgoingPreviews>(scheduler, [] {});
    const auto stack = stackOf(1);
    owned->add(stack, link::Destination::Photos, Edge::Left, now());
    owned->acknowledge(stack.items[0].id, stack.id, now());
    // Destroyed while the card's removal is still due in 0.26 s; the advance below runs past that
    // time.
    owned.reset();
    scheduler.advance(1); // under the sanitizers, a removal touching the freed list fails here
    SUCCEED();
}

} // namespace
} // namespace tavrin::outgoing
