#include "outgoing/FakeOutgoingLink.h"
#include "surface/FakeSurfaceLink.h"
#include "surface/RecordingFeedbackSink.h"
#include "surface/ui/LightCoordinator.h"
#include "surface/ui/SurfaceView.h"

#include <gtest/gtest.h>

namespace tavrin::surface {
namespace {

// A left-edge surface at (0, 0) of 400 × 800, shown through its view on a manual clock.
struct ViewFixture {
    ManualScheduler scheduler;
    animation::FrameClock frames{scheduler};
    FakeSurfaceLink link;
    outgoing::FakeOutgoingLink queueLink{QStringLiteral("desk-A")};
    std::shared_ptr<outgoing::PhoneOutgoingTransfer> queue = outgoing::PhoneOutgoingTransfer::create(scheduler);
    RecordingFeedbackSink sink;
    RecordingHaptics haptics;
    SurfaceModel model{{scheduler, link, *queue, queueLink, sink, haptics, false, 14}};
    SurfaceView view{model, frames, scheduler.clock()};

    ViewFixture() {
        view.lights()->setLayoutFrame(QRectF(0, 0, 400, 800));
        model.appear();
    }
    float sideIntensity() { return view.lights()->sideFeed()->frame().geometry.w; }
};

TEST(SurfaceView, DrawsAtMostSixtyFramesASecondWhileTheModelAnimatesAndNoneOnceItIsIdle) {
    ViewFixture f;
    // The item's layout is the model's geometry: the drop boundary follows it.
    const TavrinControls controls = f.model.controls();
    EXPECT_DOUBLE_EQ(controls.sideDropBoundaryX, 14 + 0.25 * (218 - 14));
    EXPECT_FALSE(f.frames.isRunning());
    EXPECT_EQ(f.sideIntensity(), 0);

    controls.track(controls.sideDropBoundaryX);
    EXPECT_TRUE(f.frames.isRunning());
    const auto before = f.frames.framesDelivered();
    f.scheduler.advance(1.0);
    EXPECT_GT(f.sideIntensity(), 0.5F);
    EXPECT_LE(f.frames.framesDelivered() - before, 61U);
    EXPECT_GE(f.frames.framesDelivered() - before, 59U);
    EXPECT_FALSE(f.haptics.updates.empty()); // each frame also drives the haptics

    controls.track(std::nullopt); // the finger left: the run fades out and is emptied
    f.scheduler.advance(3.0);
    EXPECT_FALSE(f.model.isAnimating());
    EXPECT_FALSE(f.frames.isRunning());
    // The last frame drawn lights nothing, so the light clears once and then stays idle.
    EXPECT_FALSE(frameNeedsDrawing(EffectPass::Combined, f.view.lights()->sideFeed()->frame()));
    const auto idle = f.frames.framesDelivered();
    f.scheduler.advance(5.0);
    EXPECT_EQ(f.frames.framesDelivered(), idle);
}

TEST(SurfaceView, TheBottomLightCarriesThePlacedPromptOnlyWhileTheTabIsReady) {
    ViewFixture f;
    f.view.lights()->placeBurnPrompt(
        BurnPromptSample{{200, 700}, 0, 1, PromptText{QStringLiteral("Drop to Burn File"), QSizeF(200, 30), 5, 0, 2}});
    f.model.controls().trackBottom(1);
    f.scheduler.advance(0.5);
    EXPECT_GT(f.view.lights()->bottomFeed()->frame().bottom, 0.5F);
    EXPECT_TRUE(f.view.lights()->bottomFeed()->prompt().has_value());
    EXPECT_TRUE(f.view.lights()->bottomPromptReady());

    f.model.setTabReady(false);
    f.scheduler.advance(0.5);
    EXPECT_FALSE(f.view.lights()->bottomFeed()->prompt().has_value());
    EXPECT_FALSE(f.view.lights()->bottomUsesFooter());
}

} // namespace
} // namespace tavrin::surface
