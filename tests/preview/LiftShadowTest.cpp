/*
 * Samples the drawn shadow at a few points to check that it is dark in the middle and fades
 * towards its edges, without fixing the exact blur.
 */
#include "preview/ui/LiftShadow.h"

#include <gtest/gtest.h>

namespace tavrin::preview {
namespace {

TEST(LiftShadow, ASoftShapeDarkestUnderTheCardAndFadingOutAroundIt) {
    const QImage shape = LiftShadow::shape({200, 100}, 20, LiftShadow::kBlur);
    ASSERT_FALSE(shape.isNull());
    // Takes fractions of the image's size, so the points hold whatever margin the blur adds; 1 is
    // the last pixel.
    const auto alphaAt = [&shape](double fx, double fy) {
        return shape.pixelColor(int(fx * (shape.width() - 1)), int(fy * (shape.height() - 1))).alpha();
    };
    EXPECT_GT(alphaAt(0.5, 0.5), 200);
    EXPECT_LT(alphaAt(0, 0), 10);
    EXPECT_GT(alphaAt(0.5, 0.5), alphaAt(0.5, 0.12));
    EXPECT_EQ(LiftShadow::opacity(1, false), 0.36);
    EXPECT_EQ(LiftShadow::opacity(0.5, true), 0);
}

} // namespace
} // namespace tavrin::preview
