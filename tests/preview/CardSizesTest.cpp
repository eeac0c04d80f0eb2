/*
 * Works through the sizes, corner radii and picture rectangles of the preview cards with numbers
 * computed by hand. The functions depend on their arguments alone, so each table row is a complete
 * example. Rows with empty pictures or tiny bounds pin down the lower limits that keep a card from
 * vanishing.
 */
#include "preview/CardSizes.h"
#include "preview/ui/PhotoCard.h"

#include <gtest/gtest.h>

namespace tavrin::preview {
namespace {

// The expected values are decimal fractions such as 198.9, so a small tolerance absorbs rounding.
void expectSize(QSizeF actual, QSizeF expected) {
    EXPECT_NEAR(actual.width(), expected.width(), 1e-9);
    EXPECT_NEAR(actual.height(), expected.height(), 1e-9);
}

TEST(CardSizes, PhotoCardsTakeTheLeastOfTheThreeLimitsAndNeverFallUnderOnePoint) {
    struct Case {
        QSizeF photo;
        QSizeF bounds;
        QSizeF expected;
    };
    // In the first row the width allows 0.51 * 390 = 198.9 and the height 0.39 * 844 * 4 / 3 =
    // 438.88, so the width decides. In the row with {1, 1000} the aspect is raised to 0.01, which
    // makes a card one point wide 100 high.
    const Case cases[] = {
        {{4, 3}, {390, 844}, {198.9, 149.175}},   // 0.51 of the width
        {{3, 4}, {390, 844}, {198.9, 265.2}},
        {{4, 3}, {844, 390}, {202.8, 152.1}},     // 0.39 of the height times the aspect
        {{0, 0}, {390, 844}, {3.2916, 329.16}},   // aspect 0.01
        {{1, 1000}, {10, 10}, {1, 100}},          // never under a point wide
        {{1000, 1}, {390, 844}, {198.9, 198.9 / 1000}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.photo.width() << "x" << c.photo.height() << " in " << c.bounds.width());
        expectSize(photoCardDragSize(c.photo, c.bounds), c.expected);
    }
}

TEST(CardSizes, FileCardsFitTheirPictureOrTakeAnUprightPageShape) {
    struct Case {
        QSize picture; // empty: no picture
        double boundsWidth;
        QSizeF expected;
    };
    // The longer limit is 0.45 of the bounds' width, kept between 1 and 164: 300 gives 135, and
    // 390 would give 175.5 and is held at 164. Without a picture the card is 0.63 by 0.8 of that,
    // so 135 gives 85.05 by 108.
    const Case cases[] = {
        {{}, 390, {103.32, 131.2}},
        {{}, 300, {85.05, 108}},
        {{1000, 500}, 390, {164, 82}},      // at most 164 points
        {{500, 1000}, 300, {67.5, 135}},
        {{}, 1, {0.63, 0.8}},               // at least a point of side
    };
    for (const auto& c : cases) {
        QImage picture;
        // A default QSize is empty, and the picture then stays a null image.
        if (!c.picture.isEmpty()) {
            picture = QImage(c.picture, QImage::Format_ARGB32);
        }
        // The height of 10 has no effect on the results, which reach 135.
        expectSize(fileCardDragSize(picture, QSizeF(c.boundsWidth, 10)), c.expected);
    }
}

TEST(CardSizes, LiftedCardRadiusIsAQuarterOfTheShorterSideUpTo26) {
    // 50 gives 12, which is 0.24 of the shorter side; at that rate 198.9 would give about 47.7, so
    // the limit of 26 applies.
    EXPECT_DOUBLE_EQ(liftedCardRadius({100, 50}), 12);
    EXPECT_DOUBLE_EQ(liftedCardRadius({198.9, 265.2}), 26);
}

TEST(CardSizes, ACroppedPortraitShowsItsTopAndALandscapeItsMiddle) {
    struct Case {
        QSizeF picture;
        bool cropped;
        QRectF expected;
    };
    // Cropping scales by the larger ratio: 300 by 600 in a square of 100 becomes 100 by 200 from
    // the top, and 600 by 300 becomes 200 by 100, moved left by (200 - 100) / 2 = 50. Fitting
    // takes the smaller ratio and gives 50 by 100. An empty picture gives an empty rectangle.
    const Case cases[] = {
        {{300, 600}, true, {0, 0, 100, 200}},        // portrait, top
        {{600, 300}, true, {-50, 0, 200, 100}},      // landscape, centred
        {{300, 600}, false, {25, 0, 50, 100}},       // fitted, centred
        {{0, 0}, true, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PhotoCard::pictureRect(c.picture, {100, 100}, c.cropped), c.expected);
    }
}

} // namespace
} // namespace tavrin::preview
