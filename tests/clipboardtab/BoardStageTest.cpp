/*
 * Compares the board's geometry with numbers worked out by hand for given board sizes, insets and
 * footer heights. Each test builds its own stage through stageOf and asks it for card sizes, then
 * for the centres of cards of those or made-up sizes. Nothing is shared between the tests, so
 * their order does not matter.
 */
#include "clipboardtab/BoardStage.h"

#include <gtest/gtest.h>

namespace tavrin::clipboardtab {
namespace {

BoardStage stageOf(double width, double height, QMarginsF safeArea = {}, double footer = 44) {
    return BoardStage{QRectF(0, 0, width, height), safeArea, footer};
}

TEST(BoardStageTest, TheCardWidthStaysWithin96And270) {
    struct Case {
        double width, height, top, bottom, expected;
    };
    // The top inset comes off the height twice in the rows that have insets: 150 − 2 · 40 = 70
    // gives 77, and 300 − 2 · 47 = 206 gives 226.6. The bottom inset is the smaller one in these
    // rows and does not show in the result.
    const Case cases[] = {
        {120, 800, 0, 0, 96},      // 0.67 of the width is 80.4
        {400, 150, 40, 20, 96},    // 1.1 of the height between the insets is 77
        {1000, 1000, 0, 0, 270},   // both above
        {300, 800, 47, 34, 201},   // 0.67 · 300
        {400, 300, 47, 34, 226.6}, // 1.1 · (300 − 94)
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(stageOf(c.width, c.height, {0, c.top, 0, c.bottom}).width(), c.expected, 1e-9)
            << c.width << " × " << c.height;
    }
}

TEST(BoardStageTest, TheCardHeightIsAtLeast60UnlessTheWidthIsLess) {
    EXPECT_DOUBLE_EQ(stageOf(400, 120).cardHeight(), 60) << "the free height gives less";
    EXPECT_DOUBLE_EQ(stageOf(400, 800).cardHeight(), 268) << "never above the width";
    const BoardStage narrow = stageOf(120, 120);
    EXPECT_DOUBLE_EQ(narrow.width(), 96);
    EXPECT_LE(narrow.cardHeight(), narrow.width());
}

TEST(BoardStageTest, MediaCardsKeepTheTextCardsAreaInsideTheContentRect) {
    const BoardStage stage = stageOf(400, 800, {0, 47, 0, 34});
    const double area = stage.cardHeight() * stage.cardHeight() / 1.35;
    const QSizeF square = stage.mediaSize(1);
    EXPECT_NEAR(square.width() * square.height(), area, 1e-6);

    // At an aspect of 20 the width meets the content rect first, at 0.05 the height does. The
    // other side then follows from the aspect, so such a card gives up area and keeps its shape.
    const QSizeF wide = stage.mediaSize(20);
    EXPECT_DOUBLE_EQ(wide.width(), stage.contentRect().width());
    const QSizeF tall = stage.mediaSize(0.05);
    EXPECT_NEAR(tall.width(), 0.05 * stage.contentRect().height(), 1e-9);
    EXPECT_NEAR(wide.height(), wide.width() / 20, 1e-9);
    EXPECT_NEAR(tall.height(), tall.width() / 0.05, 1e-9);
}

TEST(BoardStageTest, CardsInTheTavrinShowAtMost92Points) {
    const BoardStage stage = stageOf(400, 800, {0, 47, 0, 34});
    EXPECT_DOUBLE_EQ(stage.edge({40, 60}).x(), 40 - 20.0) << "a narrow card shows whole";
    // edge gives the card's centre, so the strip that shows is x plus half the width: −6 + 50 = 44
    // for a card 100 wide, −108 + 200 = 92 for one 400 wide.
    EXPECT_DOUBLE_EQ(stage.edge({100, 60}).x(), 44 - 50.0);
    EXPECT_DOUBLE_EQ(stage.edge({400, 60}).x(), 92 - 200.0);
    EXPECT_DOUBLE_EQ(stage.edge({100, 60}).y(), 400 - 126.0) << "raised by at most 126";
    EXPECT_DOUBLE_EQ(stage.edge({100, 800}).y(), 400.0) << "no room above the middle: not raised";
}

TEST(BoardStageTest, OnlyPicturesKeepInsideTheContentRect) {
    const BoardStage stage = stageOf(400, 300, {0, 47, 0, 34});
    const QRectF rect = stage.contentRect();
    const QSizeF size{100, 100};
    EXPECT_EQ(stage.position(size, false, true), stage.edge(size)) << "a label card ignores the rect";
    const QPointF picture = stage.position(size, true, false);
    EXPECT_DOUBLE_EQ(picture.x(), rect.center().x());
    // The bottom limit is applied before the top one. Where both cannot hold, as for the taller
    // picture below, the card therefore starts at the top of the rect and runs over its bottom.
    EXPECT_DOUBLE_EQ(picture.y(), std::max(rect.top() + 50, std::min(rect.bottom() - 50, 150.0)));
    const QSizeF taller{100, rect.height() + 40};
    EXPECT_DOUBLE_EQ(stage.position(taller, true, true).y(), rect.top() + taller.height() / 2)
        << "the top clamp wins";
}

} // namespace
} // namespace tavrin::clipboardtab
