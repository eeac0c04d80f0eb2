#include "CollectionFixture.h"

#include <gtest/gtest.h>

namespace tavrin::ui::collection::testing {
namespace {

using Texts = std::vector<std::string>;

TEST(CollectionView, LaysOutOnTheNextTurnAndShowsTheItemsThatMeetTheBounds) {
    Stage stage;
    stage.source.apply(Stage::numbered(20), false);
    // The apply lays out at once: rows 0 to 4 meet 0...500 (row 4 starts at 408).
    EXPECT_EQ(stage.visibleItems(), (Texts{"0", "1", "2", "3", "4"}));
    stage.recorder.take();

    stage.view.setContentOffset({0, 450});
    // Nothing changes until the layout pass of the next turn.
    EXPECT_EQ(stage.view.indexPathsForVisibleItems().front().item, 0);
    stage.scheduler.runDue();
    EXPECT_EQ(stage.recorder.take(), (Log{"didEndDisplaying 0 0", "didEndDisplaying 1 1", "didEndDisplaying 2 2",
                                          "didEndDisplaying 3 3", "willDisplay 5 5", "willDisplay 6 6",
                                          "willDisplay 7 7", "willDisplay 8 8", "willDisplay 9 9"}));
    EXPECT_EQ(stage.visibleItems(), (Texts{"4", "5", "6", "7", "8", "9"}));
}

TEST(CollectionView, CellsThatScrollAwayAreReusedAndPreparedFirst) {
    Stage stage(40);
    const auto made = stage.view.allCells().size();
    for (double y = 0; y <= 2000; y += 50) {
        stage.view.setContentOffset({0, y});
        stage.view.layoutIfNeeded();
    }
    // Scrolling through four screens needs no more cells than one screen at its fullest.
    EXPECT_LE(stage.view.allCells().size(), made + 1);
    int reuses = 0;
    for (auto* cell : stage.view.allCells()) {
        reuses += static_cast<TextCell*>(cell)->reuses;
    }
    EXPECT_GT(reuses, 15);
    EXPECT_EQ(stage.visibleItems(), (Texts{"19", "20", "21", "22", "23", "24"}));
}

TEST(CollectionView, VisibleCellsComeInIndexOrderWhateverOrderTheyAppearedIn) {
    Stage stage(30);
    stage.view.setContentOffset({0, 1020});
    stage.view.layoutIfNeeded();
    stage.view.setContentOffset({0, 900});
    stage.view.layoutIfNeeded();
    std::vector<int> items;
    for (const auto& indexPath : stage.view.indexPathsForVisibleItems()) {
        items.push_back(indexPath.item);
    }
    EXPECT_EQ(items, (std::vector<int>{8, 9, 10, 11, 12, 13}));
    for (auto* cell : stage.view.visibleCells()) {
        EXPECT_EQ(stage.view.cellForItem(cell->indexPath()), cell);
        EXPECT_EQ(stage.view.indexPathForCell(*cell)->item, cell->indexPath().item);
    }
}

TEST(CollectionView, FramesInWindowCoordinatesFollowTheOffsetAndNeedAWindow) {
    Stage stage(10);
    stage.view.setContentOffset({0, 150});
    stage.view.layoutIfNeeded();
    CollectionCell* cell = stage.view.cellForItem({0, 2});
    ASSERT_NE(cell, nullptr);
    // Content y 204, shown 150 lower in a view whose top-left is at (10, 40) in the window.
    EXPECT_EQ(stage.view.windowFrame(*cell), QRectF(10, 94, 390, 100));
    EXPECT_EQ(stage.view.convertFromWindow({20, 94}), QPointF(10, 204));
    EXPECT_EQ(stage.view.indexPathForItem(*stage.view.convertFromWindow({20, 94}))->item, 2);
    // In the gap between two rows there is no item.
    EXPECT_FALSE(stage.view.indexPathForItem({10, 305}));

    stage.host.setWindowOrigin(std::nullopt);
    EXPECT_FALSE(stage.view.isInWindow());
    EXPECT_FALSE(stage.view.windowFrame(*cell));
    EXPECT_FALSE(stage.view.convertFromWindow({20, 94}));
}

TEST(CollectionView, AScrollKeepsTheLayoutAndAResizePreparesItAgain) {
    Stage stage(10);
    const int prepared = stage.layout().prepared;
    stage.view.setContentOffset({0, 300});
    stage.scheduler.runDue();
    EXPECT_EQ(stage.layout().prepared, prepared);
    stage.view.setViewportSize({300, 500});
    stage.scheduler.runDue();
    EXPECT_EQ(stage.layout().prepared, prepared + 1);
    EXPECT_EQ(stage.view.contentSize(), QSizeF(300, 1018));
    EXPECT_EQ(stage.view.cellForItem({0, 3})->frame(), QRectF(0, 306, 300, 100));
}

TEST(CollectionView, EveryLayoutPassTellsTheDelegate) {
    Stage stage(10);
    const int layouts = stage.recorder.layouts;
    stage.view.setContentOffset({0, 10});
    stage.view.setContentOffset({0, 20});
    stage.scheduler.runDue();
    EXPECT_EQ(stage.recorder.layouts, layouts + 1);
}

TEST(CollectionView, PrefetchesAViewportAheadAndCancelsWhatLeavesUnseen) {
    Stage stage;
    stage.view.setPrefetchDataSource(&stage.recorder);
    stage.source.apply(Stage::numbered(40), false);
    // Visible: rows 0 to 4 (0...500); the window reaches to 1000: rows 5 to 9.
    EXPECT_EQ(stage.recorder.take().back(), "prefetch 5 6 7 8 9");

    stage.view.setContentOffset({0, 300});
    stage.scheduler.runDue();
    // Rows 5 to 7 became visible without being cancelled; rows 10 to 12 joined the window.
    Log log = stage.recorder.take();
    EXPECT_EQ(log.back(), "prefetch 10 11 12");
    EXPECT_EQ(std::count_if(log.begin(), log.end(), [](auto& line) { return line.starts_with("cancel"); }), 0);

    stage.view.setContentOffset({0, 0});
    stage.scheduler.runDue();
    log = stage.recorder.take();
    EXPECT_EQ(log.back(), "cancelPrefetch 10 11 12");
    // Rows 5 to 7 were shown on the way and stayed within the window, so they are not announced again.
    EXPECT_EQ(stage.view.prefetchedItems(), (std::set<IndexPath>{{0, 8}, {0, 9}}));
}

TEST(CollectionView, AnUpdateAsksTheLayoutForTheOffsetToShow) {
    Stage stage(10);
    stage.layout().pinned = QPointF(0, 520);
    stage.recorder.logScrolls = true;
    stage.recorder.take();
    stage.source.apply(Stage::numbered(12), false);
    EXPECT_EQ(stage.view.contentOffset(), QPointF(0, 520));
    EXPECT_EQ(stage.recorder.take().front(), "didScroll 520");
}

TEST(CollectionView, AGlideWhoseContentShrankUnderItSpringsBackOntoTheNewEnd) {
    Stage stage(40);
    stage.recorder.logDisplay = false;
    stage.view.setContentOffset({0, 2800});
    stage.fling(400, 200);
    stage.run(0.1);
    // Half the rows go while the content glides toward the old end.
    stage.source.apply(Stage::numbered(20), false);
    stage.run(8);
    EXPECT_EQ(stage.view.contentOffset().y(), stage.view.maximumOffsetY());
    EXPECT_EQ(stage.view.maximumOffsetY(), 20 * RowLayout::kPitch - 2 - 500);
    EXPECT_FALSE(stage.view.isDecelerating());
}

} // namespace
} // namespace tavrin::ui::collection::testing
