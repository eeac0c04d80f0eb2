#include "outgoing/FakeOutgoingLink.h"
#include "surface/FakeSurfaceLink.h"
#include "surface/RecordingFeedbackSink.h"
#include "surface/ui/LightCoordinator.h"
#include "surface/ui/PromptRaster.h"
#include "surface/ui/SurfaceView.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <gtest/gtest.h>
#include <memory>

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
    SurfaceView view{model, frames, scheduler};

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
    f.view.setBottomPrompt(BottomPromptRequest{QStringLiteral("Drop to Burn File"), true, QRectF(100, 500, 200, 30), 0, 2});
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

// A surface 20 in and 100 down in its parent, and a tab's burn prompt 280.6 above its bottom.
const char* const kSurfaceWithPrompt = R"(
import QtQuick
import tavrin.surface
Item {
    id: root
    width: 440; height: 900
    required property SurfaceView surfaceView
    property alias surface: surface
    property alias prompt: prompt
    TavrinSurface {
        id: surface
        x: 20; y: 100; width: 400; height: 800
        view: root.surfaceView
        TavrinBottomPrompt {
            id: prompt
            view: surface.view
            title: "Drop to Burn Photo"
            held: true
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 280.6
        }
    }
}
)";

TEST(TavrinSurfaceItem, ItsPlaceInTheWindowIsTheModelsGeometryAndItsTabsPromptReachesTheView) {
    ViewFixture f;
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(kSurfaceWithPrompt, QUrl());
    std::unique_ptr<QObject> root(
        component.createWithInitialProperties({{QStringLiteral("surfaceView"), QVariant::fromValue(&f.view)}}));
    ASSERT_TRUE(root) << component.errorString().toStdString();

    EXPECT_EQ(f.view.lights()->layoutFrame(), QRectF(20, 100, 400, 800));
    EXPECT_DOUBLE_EQ(f.model.controls().sideDropBoundaryX, 20 + 14 + 0.25 * (218 - 14));

    const auto& prompt = f.view.bottomPrompt();
    ASSERT_TRUE(prompt.has_value());
    EXPECT_EQ(prompt->title, QStringLiteral("Drop to Burn Photo"));
    EXPECT_TRUE(prompt->held);
    const QSizeF box = promptBox(prompt->title, 0);
    EXPECT_EQ(prompt->rect.size(), box);
    EXPECT_NEAR(prompt->rect.center().x(), 220, 0.5);
    EXPECT_NEAR(prompt->rect.bottom(), 900 - 280.6, 0.5);

    auto* surface = root->property("surface").value<QQuickItem*>();
    surface->setY(150);
    EXPECT_EQ(f.view.lights()->layoutFrame(), QRectF(20, 150, 400, 800));

    auto* promptItem = root->property("prompt").value<QQuickItem*>();
    promptItem->setVisible(false);
    EXPECT_FALSE(f.view.bottomPrompt()->held); // a hidden prompt asks for nothing
    delete promptItem;
    EXPECT_FALSE(f.view.bottomPrompt().has_value());
}

} // namespace
} // namespace tavrin::surface
