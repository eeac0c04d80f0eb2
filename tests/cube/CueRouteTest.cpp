#include "cube/CueLabels.h"
#include "cube/CueRoute.h"

#include <QGuiApplication>
#include <gtest/gtest.h>
#include <cmath>
#include <numbers>

namespace tavrin::cube {
namespace {

TEST(CueRoute, StartsAtItsOriginAndCoversItsLengthSidewaysAlongTheArc) {
    for (const CueShape shape : {CueShape::Rising, CueShape::DropsThenTurns, CueShape::CurvesDown}) {
        for (const bool rightward : {true, false}) {
            SCOPED_TRACE(testing::Message() << int(shape) << (rightward ? " right" : " left"));
            const CueRoute route = CueRoute::make(shape, rightward, 160);
            const QPointF origin = route.point(0);
            EXPECT_NEAR(origin.x(), 0, 1e-9);
            EXPECT_NEAR(origin.y(), 0, 1e-9);
            EXPECT_NEAR(route.point(160).x(), route.direction * 160, 1e-9);
            // Equal steps of t are equal lengths of path, on the arc and the straight run alike (a chord of
            // the arc is a little shorter than its arc).
            const double step = QLineF(route.point(40), route.point(41)).length();
            EXPECT_NEAR(QLineF(route.point(200), route.point(201)).length(), step, 1e-5);
            EXPECT_NEAR(QLineF(route.point(-50), route.point(-49)).length(), step, 1e-5);
        }
    }
}

TEST(CueRoute, TheDistanceForASidewaysTravelLandsThatFarAcross) {
    for (const CueShape shape : {CueShape::Rising, CueShape::DropsThenTurns}) {
        for (const bool rightward : {true, false}) {
            const CueRoute route = CueRoute::make(shape, rightward, 120);
            for (const double x : {0.0, 10.0, 60.0, 119.0, 120.0, 121.0, 300.0}) {
                SCOPED_TRACE(testing::Message() << int(shape) << (rightward ? " right " : " left ") << x);
                EXPECT_NEAR(route.point(route.distance(x)).x(), route.direction * x, 1e-6);
            }
        }
    }
}

TEST(CueRoute, ThePathRunsFromTheTailToTheHead) {
    const CueRoute route = CueRoute::make(CueShape::Rising, true, 100);
    const QPainterPath path = route.path(-50, 150);
    EXPECT_NEAR(QLineF(path.pointAtPercent(0), route.point(-50)).length(), 0, 1e-6);
    EXPECT_NEAR(QLineF(path.pointAtPercent(1), route.point(150)).length(), 0, 1e-6);
    // Its length is the route's between the two.
    EXPECT_NEAR(path.length(), 200 * route.pathScale(), 0.2);
}

CueLabel label(std::initializer_list<double> centers, double width) {
    CueLabel result{width, {}};
    for (const double center : centers) {
        QPainterPath outline;
        outline.addRect(-2, -4, 4, 8);
        result.glyphs.push_back({center, outline});
    }
    return result;
}

TEST(CueDrawing, DrawsNothingUntilTheHeadHasLeftTheTail) {
    const CueLabel line = label({5, 15}, 20);
    const CueMetrics metrics{14.4, 2};
    struct Case {
        double travel;
        bool slides;
        bool drawn;
    };
    const Case cases[] = {
        {0, false, false},
        {0.5 / 100, false, false},   // L x travel = 0.5
        {0.51 / 100, false, true},
        {0, true, true},             // the tail starts half a length behind the origin
        {-0.5, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.travel << (c.slides ? " slides" : ""));
        const CueDrawing drawing = cueDrawing(CueShape::Rising, true, 100, c.travel, c.slides, {&line}, metrics);
        EXPECT_EQ(!drawing.empty(), c.drawn);
    }
}

TEST(CueDrawing, TextReadsLeftToRightAndUprightOnBothSides) {
    const CueLabel first = label({5, 15, 25, 35, 45}, 50);
    const CueLabel second = label({5, 15, 25}, 30);
    const CueMetrics metrics{14.4, 2};
    for (const CueShape shape : {CueShape::Rising, CueShape::DropsThenTurns}) {
        for (const bool rightward : {true, false}) {
            SCOPED_TRACE(testing::Message() << int(shape) << (rightward ? " right" : " left"));
            const CueDrawing drawing = cueDrawing(shape, rightward, 150, 1, true, {&first, &second}, metrics);
            ASSERT_EQ(drawing.glyphs.size(), 8u);
            for (std::size_t i = 0; i < drawing.glyphs.size(); ++i) {
                EXPECT_LT(std::abs(drawing.glyphs[i].rotation), std::numbers::pi / 2);
            }
            for (std::size_t i = 1; i < 5; ++i) {
                EXPECT_GT(drawing.glyphs[i].position.x(), drawing.glyphs[i - 1].position.x());
            }
            for (std::size_t i = 6; i < 8; ++i) {
                EXPECT_GT(drawing.glyphs[i].position.x(), drawing.glyphs[i - 1].position.x());
            }
            // The first line runs outermost, above the second.
            EXPECT_LT(drawing.glyphs[2].position.y(), drawing.glyphs[6].position.y());
        }
    }
}

TEST(CueDrawing, ALineTooLongForTheRouteIsScaledDownWithItsStroke) {
    const CueLabel wide = label({10, 200}, 300);
    const CueMetrics metrics{14.4, 2};
    const CueDrawing drawing = cueDrawing(CueShape::Rising, true, 129, 1, false, {&wide}, metrics);
    // 100 points of room for a 300-point line: a third.
    EXPECT_NEAR(drawing.strokeWidth, 1.1 * 2 / 3, 1e-9);
    ASSERT_FALSE(drawing.glyphs.empty());
    EXPECT_LE(drawing.glyphs.front().horizontalScale * 300, 100 + 1e-9);
    EXPECT_NEAR(drawing.glyphs.front().verticalScale, 1.07 / 3, 1e-9);
}

// A hint's lines are one size: when one is too long for the route, the others shrink with it instead of
// standing larger beside it ("Hold and drag me" over "to open iPhone Tavrin").
TEST(CueDrawing, TheLinesOfAHintShareTheSizeOfTheLongest) {
    const CueLabel shorter = label({10, 100}, 110);
    const CueLabel longer = label({10, 140}, 150);
    const CueMetrics metrics{14.4, 2};
    for (const CueShape shape : {CueShape::Rising, CueShape::DropsThenTurns}) {
        SCOPED_TRACE(int(shape));
        const CueDrawing drawing = cueDrawing(shape, true, 129, 1, false, {&shorter, &longer}, metrics);
        ASSERT_EQ(drawing.glyphs.size(), 4u);
        // 100 points of room for the 150-point line: two thirds of the height for both lines, and no
        // wider than that (narrower on a curve that runs shorter).
        for (const PlacedGlyph& glyph : drawing.glyphs) {
            EXPECT_NEAR(glyph.verticalScale, 1.07 * 100 / 150, 1e-9);
            EXPECT_LE(glyph.horizontalScale, 100.0 / 150 + 1e-9);
        }
    }
}

TEST(CueLabels, ShapesEachLineOnceIntoOutlinesAlongItsAdvance) {
    CueLabels labels;
    const CueLabel& line = labels.label(QStringLiteral("Hold and drag me"));
    EXPECT_EQ(&labels.label(QStringLiteral("Hold and drag me")), &line);
    EXPECT_GT(line.width, 60);
    // Thirteen glyphs with ink: the spaces have none.
    ASSERT_EQ(line.glyphs.size(), 13u);
    for (std::size_t i = 1; i < line.glyphs.size(); ++i) {
        EXPECT_GT(line.glyphs[i].center, line.glyphs[i - 1].center);
    }
    for (const CueGlyph& glyph : line.glyphs) {
        const QRectF box = glyph.outline.boundingRect();
        // Centred on its advance, and on the middle of the font's height.
        EXPECT_LT(std::abs(box.center().x()), box.width());
        EXPECT_LT(box.top(), 0);
        EXPECT_GT(box.bottom(), -CueLabels::kFontSize);
    }
    EXPECT_GT(labels.metrics().stemWidth, 0.5);
    EXPECT_NEAR(labels.metrics().lineHeight, 15 * 1.07 * 0.9, 1e-9);
    EXPECT_TRUE(labels.label(QString()).glyphs.empty());
}

} // namespace
} // namespace tavrin::cube
