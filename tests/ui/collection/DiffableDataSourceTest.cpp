/*
 * Checks the snapshot as a container of unique identifiers, and then what applying one does to the
 * view. An apply compares the new items with those shown, keeps the cells of items that stay and
 * updates the view before it returns, while its completion waits for a later turn of the
 * scheduler. The tests therefore look at the view straight after an apply and call runDue() before
 * they expect a completion. Cell pointers taken before an update show whether a cell was kept or
 * replaced.
 */
#include "CollectionFixture.h"

#include <gtest/gtest.h>

namespace tavrin::ui::collection::testing {
namespace {

using Texts = std::vector<std::string>;

// The results of the appends are dropped, so the items must be distinct: a repeated one would have
// the whole list refused and leave section 0 empty.
Items snapshotOf(const Texts& items) {
    Items snapshot;
    snapshot.appendSections({0});
    snapshot.appendItems(items);
    return snapshot;
}

TEST(Snapshot, RefusesAnIdentifierItAlreadyHoldsOrThatRepeatsAsAWhole) {
    Items snapshot;
    EXPECT_FALSE(snapshot.appendItems({"a"})); // no section yet
    EXPECT_TRUE(snapshot.appendSections({0, 1}));
    // Repeats within the call, whereas the next line repeats a section already held. Both leave
    // the count at 2.
    EXPECT_FALSE(snapshot.appendSections({2, 2}));
    EXPECT_FALSE(snapshot.appendSections({1}));
    EXPECT_EQ(snapshot.numberOfSections(), 2);

    EXPECT_TRUE(snapshot.appendItems({"a", "b"}, 0));
    // With no section named, items go to the last one, here section 1.
    EXPECT_TRUE(snapshot.appendItems({"c"}));
    EXPECT_FALSE(snapshot.appendItems({"d", "d"}));
    // An identifier is unique across sections, too.
    EXPECT_FALSE(snapshot.appendItems({"e", "a"}, 1));
    // Section 7 was never appended, so the items have nowhere to go.
    EXPECT_FALSE(snapshot.appendItems({"e"}, 7));
    EXPECT_EQ(snapshot.numberOfItems(), 3);
    EXPECT_EQ(snapshot.itemIdentifiers(1), (Texts{"c"}));
    // Shows that a refused call adds none of its items, not even those that would have been valid
    // alone, such as "e" beside "a".
    EXPECT_FALSE(snapshot.indexPath("d"));
    EXPECT_FALSE(snapshot.indexPath("e"));
    EXPECT_EQ(snapshot.indexPath("c"), (IndexPath{1, 0}));
    EXPECT_EQ(*snapshot.itemIdentifier({0, 1}), "b");
    // Section 1 holds just "c" at index 0; a path past the end gives null.
    EXPECT_EQ(snapshot.itemIdentifier({1, 1}), nullptr);
}

TEST(DiffableDataSource, TheCompletionRunsOnTheNextTurnAfterTheUpdateIsShown) {
    Stage stage;
    std::vector<std::string> seenByCompletion;
    bool done = false;
    stage.source.apply(snapshotOf({"a", "b", "c"}), false, [&] {
        done = true;
        // Reads the cells without asking for a layout, so they must have been laid out before the
        // completion ran.
        for (auto* cell : stage.view.visibleCells()) {
            seenByCompletion.push_back(static_cast<TextCell*>(cell)->item);
        }
    });
    EXPECT_FALSE(done);
    // The data is already the new one while the completion still waits.
    EXPECT_EQ(stage.view.numberOfItems(0), 3);
    stage.scheduler.runDue();
    EXPECT_TRUE(done);
    EXPECT_EQ(seenByCompletion, (Texts{"a", "b", "c"}));
}

TEST(DiffableDataSource, CellsOfItemsThatStayAreKeptAndThoseThatLeaveEndDisplaying) {
    Stage stage;
    stage.source.apply(snapshotOf({"a", "b", "c", "d"}), false);
    stage.scheduler.runDue();
    CollectionCell* b = stage.view.cellForItem({0, 1});
    CollectionCell* d = stage.view.cellForItem({0, 3});
    // Drops the callbacks of the first display, so the next log holds those of the update alone.
    stage.recorder.take();

    stage.source.apply(snapshotOf({"d", "x", "b"}), false);
    // An item that leaves is reported at its old index ("c" at 2), one that arrives at its new
    // index ("x" at 1). "b" and "d" only move, so they are not reported.
    EXPECT_EQ(stage.recorder.take(),
              (Log{"didEndDisplaying 0 a", "didEndDisplaying 2 c", "willDisplay 1 x"}));
    EXPECT_EQ(stage.view.cellForItem({0, 0}), d);
    EXPECT_EQ(stage.view.cellForItem({0, 2}), b);
    // "b" went from index 1 to 2, and 2 * 102 = 204.
    EXPECT_EQ(b->frame(), QRectF(0, 204, 390, 100));
    EXPECT_EQ(stage.visibleItems(), (Texts{"d", "x", "b"}));
    EXPECT_EQ(*stage.source.itemIdentifier({0, 1}), "x");
    EXPECT_EQ(stage.source.indexPath("b"), (IndexPath{0, 2}));
}

// Items added at the end of what is shown: the cells shown stay as they are, the view shows the longer
// list, and an item there already is refused with nothing changed.
TEST(DiffableDataSource, AppendingKeepsTheCellsShownAndRefusesAnItemThereAlready) {
    Stage stage;
    stage.source.apply(snapshotOf({"a", "b"}), false);
    stage.scheduler.runDue();
    CollectionCell* b = stage.view.cellForItem({0, 1});
    stage.recorder.take();
    bool done = false;
    // The same outcome as applying the full list, but the caller passes the new items alone.
    EXPECT_TRUE(stage.source.applyAppending({"c", "d"}, false, [&done] { done = true; }));
    EXPECT_EQ(stage.recorder.take(), (Log{"willDisplay 2 c", "willDisplay 3 d"}));
    EXPECT_EQ(stage.view.cellForItem({0, 1}), b);
    EXPECT_EQ(stage.visibleItems(), (Texts{"a", "b", "c", "d"}));
    EXPECT_EQ(stage.source.snapshot(), snapshotOf({"a", "b", "c", "d"}));
    stage.scheduler.runDue();
    EXPECT_TRUE(done);

    // "e" is new, but "b" is held already, so the whole call is refused.
    EXPECT_FALSE(stage.source.applyAppending({"e", "b"}, false));
    EXPECT_EQ(stage.source.snapshot(), snapshotOf({"a", "b", "c", "d"}));
    EXPECT_EQ(stage.view.numberOfItems(0), 4);
}

TEST(DiffableDataSource, AnAnimatedApplyMovesCellsAndCompletesWhenTheyArrive) {
    Stage stage;
    stage.source.apply(snapshotOf({"a", "b"}), false);
    stage.scheduler.runDue();
    CollectionCell* b = stage.view.cellForItem({0, 1});
    bool done = false;
    stage.source.apply(snapshotOf({"n", "a", "b"}), true, [&] { done = true; });
    // Virtual time has not moved since the apply, so this is also when the animation started.
    const double start = stage.scheduler.now();

    EXPECT_TRUE(stage.view.isAnimatingUpdate());
    // The cell's frame is already its new one; what is drawn moves there from the old one.
    EXPECT_EQ(b->frame().y(), 204);
    EXPECT_EQ(stage.view.presentationFrame(*b, start).y(), 102);
    // Halfway in time is halfway in space, (102 + 204) / 2 = 153, so the easing must be symmetric
    // about its middle.
    EXPECT_NEAR(stage.view.presentationFrame(*b, start + CollectionView::kUpdateAnimationDuration / 2).y(), 153, 1e-6);
    CollectionCell* inserted = stage.view.cellForItem({0, 0});
    // An inserted cell fades in from nothing, while one that was there stays opaque as it moves.
    EXPECT_EQ(stage.view.presentationOpacity(*inserted, start), 0);
    EXPECT_EQ(stage.view.presentationOpacity(*b, start), 1);

    // Stops 0.01 s short of the end; the next run passes it by the same amount.
    stage.run(CollectionView::kUpdateAnimationDuration - 0.01);
    EXPECT_FALSE(done);
    stage.run(0.02);
    EXPECT_FALSE(stage.view.isAnimatingUpdate());
    EXPECT_EQ(stage.view.presentationFrame(*b, stage.scheduler.now()).y(), 204);
    // Runs whatever is due at the current time, so a completion queued by the animation's end is
    // heard too.
    stage.scheduler.runDue();
    EXPECT_TRUE(done);
}

TEST(DiffableDataSource, AnApplyDuringAnAnimatedOneFinishesItFirstAndCompletesInOrder) {
    Stage stage;
    std::vector<int> completed;
    stage.source.apply(snapshotOf({"a"}), true, [&] { completed.push_back(1); });
    stage.run(0.05);
    stage.source.apply(snapshotOf({"a", "b"}), false, [&] { completed.push_back(2); });
    // The second apply is not animated and has cut the first one short, so nothing is in motion
    // any more.
    EXPECT_FALSE(stage.view.isAnimatingUpdate());
    stage.scheduler.runDue();
    // Cutting an update short must not lose its completion, nor let a later one overtake it.
    EXPECT_EQ(completed, (std::vector<int>{1, 2}));
}

} // namespace
} // namespace tavrin::ui::collection::testing
