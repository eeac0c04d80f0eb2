/*
 * Feeds hand-made inputs to the functions that choose the preview cards and checks which cards
 * come out, in what order, and with which picture, rank and depth. Most tests fill one
 * PreviewCardInputs and read the list from previewCards; outgoingCards, makeCards, shadowStrength
 * and the stack position mix are called directly where one stage is enough. The list order carries
 * meaning: arrivals come first, then transit arrivals, then the outgoing queue, or the peer's drag
 * when the queue shows no cards. Time is passed in as plain numbers, so the tests need no clock or
 * scheduler and share no state.
 */
#include "CardFixtures.h"
#include "cards/PreviewCards.h"

#include <gtest/gtest.h>

namespace tavrin::cards {
namespace {

using namespace fixtures;

// Reduces cards to their ids, so that one comparison checks membership, order and the absence of
// duplicates together.
std::vector<QUuid> ids(const std::vector<PreviewCard>& cards) {
    std::vector<QUuid> result;
    for (const auto& card : cards) {
        result.push_back(card.id);
    }
    return result;
}

// Every other field keeps its default, so a test shows only the inputs it is about. Without
// tabActive the list would be empty and checks for absent cards would pass for the wrong reason.
PreviewCardInputs active() {
    PreviewCardInputs inputs;
    inputs.tabActive = true;
    return inputs;
}

TEST(PreviewCards, AnInactiveTabDrawsNothingWhateverItHolds) {
    PreviewCardInputs inputs;
    inputs.arrivals = {arrival(1, 5)};
    inputs.remote = stack(2, 2);
    inputs.outgoing = {queued(stack(3, 2, 300))};
    EXPECT_TRUE(previewCards(inputs).empty());
    inputs.tabActive = true;
    // One arrival plus the two items of the queued stack make 3. The peer's two cards would have
    // made it 5.
    EXPECT_EQ(previewCards(inputs).size(), 3u); // the arrival, then the queue (the peer's drag waits)
}

TEST(PreviewCards, ArrivalsThenTransitArrivalsWaitAtDepthsZeroOneTwo) {
    PreviewCardInputs inputs = active();
    inputs.arrivals = {arrival(1, 5), arrival(2, 5)};
    inputs.transitArrivals = {arrival(3, 6)};
    const auto cards = previewCards(inputs);
    // The size must be settled before the loop indexes the cards, hence an assertion that ends the
    // test. Depth counts on across both lists: the transit arrival gets 2, not 0, though its
    // receipt time 6 comes from its own entry.
    ASSERT_EQ(ids(cards), (std::vector<QUuid>{id(1), id(2), id(3)}));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(cards[i].waitingDepth, i);
        EXPECT_TRUE(cards[i].receiving);
        EXPECT_EQ(cards[i].receiptAt, i < 2 ? 5 : 6);
        EXPECT_FALSE(cards[i].queuePosition);
    }
}

TEST(PreviewCards, AnArrivalsPictureIsItsOwnElseTheLandingPictureElseNone) {
    PreviewCardInputs inputs = active();
    auto own = arrival(1, 5);
    own.preview.image = QByteArray("own");
    auto landing = arrival(2, 5);
    auto none = arrival(3, 5);
    none.filePath = QStringLiteral("/tmp/Received/report.pdf");
    inputs.arrivals = {own, landing, none};
    // Card 1 has both kinds of picture, which shows that its own one wins. Card 2 has only the
    // landing one, and card 3 has no entry here, so its image stays unset instead of holding empty
    // bytes.
    inputs.landingImages = {{id(1), QByteArray("landing one")}, {id(2), QByteArray("landing two")}};
    const auto cards = previewCards(inputs);
    EXPECT_EQ(cards[0].image, QByteArray("own"));
    EXPECT_EQ(cards[1].image, QByteArray("landing two"));
    EXPECT_FALSE(cards[2].image);
    // The name shown is the last component of the received file's path.
    EXPECT_EQ(cards[2].filename, QStringLiteral("report.pdf"));
}

// An item that has arrived is matched by id and shown as an arrival, not again as part of the
// drag. With 101 arrived, the list is 101 as the arrival, then 100 and 102 from the drag,
// renumbered 0 and 1.
TEST(PreviewCards, ThePeersDragLeavesOutWhatAlreadyArrived) {
    struct Case {
        const char* name;
        std::vector<int> arrived;
        std::vector<QUuid> expected;
    };
    const std::vector<Case> cases = {
        {"nothing arrived", {}, {id(100), id(101), id(102)}},
        {"some arrived", {101}, {id(101), id(100), id(102)}},
        {"all arrived", {100, 101, 102}, {id(100), id(101), id(102)}},
    };
    for (const Case& c : cases) {
        PreviewCardInputs inputs = active();
        for (int n : c.arrived) {
            inputs.arrivals.push_back(arrival(n, 5));
        }
        TavrinFilePreview drag = stack(9, 3);
        drag.image = QByteArray("lead");
        // Only the last item has a picture of its own, so the loop below meets both outcomes: 102
        // shows its own, while 101 has none and must not borrow the lead's.
        drag.items[2].image = QByteArray("own");
        inputs.remote = drag;
        const auto cards = previewCards(inputs);
        EXPECT_EQ(ids(cards), c.expected) << c.name;
        // The drag's own cards are numbered from 0 among those left, the first taking the drag's picture;
        // the others show their own picture or none.
        const std::size_t first = c.arrived.size();
        // When all three items have arrived, no card of the drag is left and this index would be
        // past the end.
        if (first < cards.size()) {
            EXPECT_EQ(cards[first].index, 0) << c.name;
            EXPECT_EQ(cards[first].image, QByteArray("lead")) << c.name;
            // The last index is the number of the drag's remaining cards less one: 3 - 0 - 1 = 2
            // when nothing has arrived, 3 - 1 - 1 = 1 when one has.
            EXPECT_EQ(cards.back().index, int(cards.size() - first - 1)) << c.name;
        }
        for (std::size_t i = first + 1; i < cards.size(); ++i) {
            const auto expected = cards[i].id == id(102) ? std::optional(QByteArray("own")) : std::nullopt;
            EXPECT_EQ(cards[i].image, expected) << c.name << ", card " << i;
        }
    }
}

// Without items there are no item ids to match against the arrivals, so the drag is one card under
// the stack's own id, and a single arrival, even with an unrelated id, replaces it.
TEST(PreviewCards, APeerDragWithoutItemsShowsOnlyWhileNothingArrives) {
    PreviewCardInputs inputs = active();
    inputs.remote = stack(9, 0);
    EXPECT_EQ(ids(previewCards(inputs)), std::vector<QUuid>{id(9)});
    inputs.arrivals = {arrival(1, 5)};
    EXPECT_EQ(ids(previewCards(inputs)), std::vector<QUuid>{id(1)});
}

// The rank counts along the whole edge, the drop index within one stack. Stack 1 takes ranks 0 to
// 2; stack 2 is on the right edge and uses none up; stack 3 goes on with ranks 3 and 4, but its
// drop indexes start again at 0 and 1.
TEST(PreviewCards, QueueRanksRunWithoutGapsAcrossTheStacksOfOneEdge) {
    const std::vector<outgoing::OutgoingPreview> previews = {
        queued(stack(1, 3, 100)), queued(stack(2, 4, 200), Edge::Right), queued(stack(3, 2, 300))};
    const auto cards = outgoingCards(previews, Edge::Left);
    ASSERT_EQ(ids(cards), (std::vector<QUuid>{id(100), id(101), id(102), id(300), id(301)}));
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(cards[i].queuePosition->index, i);
        EXPECT_EQ(cards[i].queuePosition->dropIndex, i < 3 ? i : i - 3);
        EXPECT_FALSE(cards[i].receiving);
    }
    EXPECT_EQ(outgoingCards(previews, Edge::Right).size(), 4u);
}

// Card 100 has finished departing and is left out even though its departure is still recorded.
// Card 101 moves up to rank 0 but keeps drop index 1, so closing the gap in the queue does not
// shift the places inside the stack.
TEST(PreviewCards, AFinishedItemTakesNoRankAndTheOthersKeepTheirStackPlaces) {
    auto preview = queued(stack(1, 3, 100));
    preview.departures = {{id(100), 11.0}};
    preview.finishedDepartures = {id(100)};
    preview.departures[id(101)] = 11.5;
    const auto cards = outgoingCards({preview}, Edge::Left);
    ASSERT_EQ(ids(cards), (std::vector<QUuid>{id(101), id(102)}));
    EXPECT_EQ(cards[0].queuePosition->index, 0);
    EXPECT_EQ(cards[0].queuePosition->dropIndex, 1);
    EXPECT_EQ(cards[0].queuePosition->departureAt, 11.5);
    EXPECT_EQ(cards[1].queuePosition->dropIndex, 2);
    EXPECT_FALSE(cards[1].queuePosition->departureAt);
}

// The second argument of makeCards gives the rank for each card id. The rank is taken as given,
// here 4, and a card with no entry in the map is not made at all.
TEST(PreviewCards, AStackWithoutItemsIsOneCardWithTheStacksPicture) {
    auto single = stack(1, 0);
    single.image = QByteArray("picture");
    const auto cards = makeCards(queued(single), {{id(1), 4}});
    ASSERT_EQ(cards.size(), 1u);
    EXPECT_EQ(cards[0].image, QByteArray("picture"));
    EXPECT_EQ(cards[0].queuePosition->index, 4);
    EXPECT_TRUE(makeCards(queued(single), {}).empty());
}

// The retraction names cards 101 and 102 with their places in the stack. They come first, from the
// copy, and are dropped from the queue's part, which leaves 100 and then 200. The differing
// anchors, 0.9 and 0.5, tell which source a card came from.
TEST(PreviewCards, ARetractedCardIsDrawnOnceFromTheRetractionsCopy) {
    PreviewCardInputs inputs = active();
    const auto preview = queued(stack(1, 3, 100));
    inputs.outgoing = {preview, queued(stack(2, 1, 200))};
    auto copy = preview;
    copy.anchorY = 0.9; // the copy, not the queue's entry, is drawn
    inputs.retraction = outgoing::Retraction{copy, {{id(101), 1}, {id(102), 2}}, {}, 12};
    inputs.remote = stack(9, 2, 900); // not drawn while the queue shows cards
    const auto cards = previewCards(inputs);
    ASSERT_EQ(ids(cards), (std::vector<QUuid>{id(101), id(102), id(100), id(200)}));
    EXPECT_EQ(cards[0].queuePosition->anchor, 0.9);
    EXPECT_EQ(cards[2].queuePosition->anchor, 0.5);

    // A pull-back on the other edge is not this overlay's.
    inputs.retraction->preview.edge = Edge::Right;
    // The queue's entry is then drawn whole again: three cards of stack 1 and one of stack 2, in
    // queue order from 100.
    EXPECT_EQ(previewCards(inputs).size(), 4u);
    EXPECT_EQ(ids(previewCards(inputs)).front(), id(100));
}

// The arrivals stay in the inputs and are merely not listed, so they are back as soon as the flag
// clears.
TEST(PreviewCards, ArrivalsStepAsideWhileReturningCardsFly) {
    PreviewCardInputs inputs = active();
    inputs.arrivals = {arrival(1, 5)};
    inputs.returnFlying = true;
    EXPECT_TRUE(previewCards(inputs).empty());
    inputs.returnFlying = false;
    EXPECT_EQ(previewCards(inputs).size(), 1u);
}

// The shadow is shared, so one card that is not landing keeps it at full strength. Once both land,
// from time 10 for 0.5 seconds, it is at 1 - 0.25 / 0.5 = 0.5 at 10.25. Times outside the landing
// are clamped: 1 at 9, 0 at 11. A landing without a target rectangle counts like the others.
TEST(PreviewCards, TheShadowFadesOnlyWithTheLastLanding) {
    PreviewCardInputs inputs = active();
    inputs.arrivals = {arrival(1, 5), arrival(2, 5)};
    const auto cards = previewCards(inputs);
    QHash<QUuid, PhotoLanding> landings;
    EXPECT_EQ(shadowStrength({}, landings, 10), 0);
    EXPECT_EQ(shadowStrength(cards, landings, 10), 1);
    landings.insert(id(1), PhotoLanding{QRectF(0, 0, 10, 10), {}, 10, 0.5, std::nullopt});
    EXPECT_EQ(shadowStrength(cards, landings, 10.25), 1); // card 2 is not landing
    landings.insert(id(2), PhotoLanding{std::nullopt, {}, 10, 0.5, std::nullopt});
    EXPECT_DOUBLE_EQ(shadowStrength(cards, landings, 10.25), 0.5);
    EXPECT_DOUBLE_EQ(shadowStrength(cards, landings, 9), 1);
    EXPECT_DOUBLE_EQ(shadowStrength(cards, landings, 11), 0);
}

// A factor beyond 1 continues the same straight line. At 1.5, x is 0 + 1.5 * 40 = 60, the width is
// 100 - 1.5 * 40 = 40 and the rotation is -10 + 1.5 * 20 = 20.
TEST(OutgoingStackPositionMix, BlendsEveryComponentAndExtrapolates) {
    const TavrinFilePreview::Layout a{QRectF(0, 10, 100, 200), -10};
    const TavrinFilePreview::Layout b{QRectF(40, 30, 60, 100), 10};
    struct Case {
        double f;
        TavrinFilePreview::Layout expected;
    };
    for (const Case& c : std::vector<Case>{{0, a}, {1, b}, {0.5, {QRectF(20, 20, 80, 150), 0}},
                                          {1.5, {QRectF(60, 40, 40, 50), 20}}}) {
        EXPECT_EQ(OutgoingStackPosition::mix(a, b, c.f), c.expected) << c.f;
    }
    // Rectangles of negative size blend as their standardized forms.
    const TavrinFilePreview::Layout flipped{QRectF(100, 210, -100, -200), -10};
    // The flipped rectangle covers the same area as the first one. Even at factor 0 the result is
    // the standardized form, not the argument handed back unchanged.
    EXPECT_EQ(OutgoingStackPosition::mix(flipped, b, 0), a);
}

} // namespace
} // namespace tavrin::cards
