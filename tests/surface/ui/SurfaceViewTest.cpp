#include "outgoing/FakeOutgoingLink.h"
#include "surface/FakeSurfaceLink.h"
#include "surface/RecordingFeedbackSink.h"
#include "surface/ui/LightCoordinator.h"
#include "surface/ui/PromptRaster.h"
#include "surface/ui/SurfaceView.h"

#include <QQmlComponent>
#include <cmath>
#include <QQmlEngine>
#include <QQuickItem>
#include <gtest/gtest.h>
#include <memory>

namespace tavrin::surface {
namespace {

// A surface at (0, 0) of 400 × 800, on the left edge unless asked, shown through its view on a manual
// clock.
struct ViewFixture {
    explicit ViewFixture(bool rightEdge = false) : model{{scheduler, link, *queue, queueLink, sink, haptics, rightEdge, 14}} {
        view.lights()->setLayoutFrame(QRectF(0, 0, 400, 800));
        model.appear();
    }

    ManualScheduler scheduler;
    animation::FrameClock frames{scheduler};
    FakeSurfaceLink link;
    outgoing::FakeOutgoingLink queueLink{QStringLiteral("desk-A")};
    std::shared_ptr<outgoing::PhoneOutgoingTransfer> queue = outgoing::PhoneOutgoingTransfer::create(scheduler);
    RecordingFeedbackSink sink;
    RecordingHaptics haptics;
    SurfaceModel model;
    SurfaceView view{model, frames, scheduler};
    float sideIntensity() { return view.lights()->sideFeed()->frame().geometry.w; }
};

// What QML hands the controls may not be a number: a position or pull is then the finger gone, and an
// arrival's time now, so nothing reaches the peer or the light that no finger did.
TEST(SurfaceView, ControlsTakeWhatIsNotANumberAsTheFingerGoneOrNow) {
    ViewFixture f;
    SurfaceControls& controls = *f.view.controls();
    const QVariant notANumber(std::nan(""));
    EXPECT_EQ(controls.track(notANumber), 0);
    controls.trackBottom(notANumber);
    controls.trackClipboardPlaceholder(notANumber);
    controls.trackRetraction(notANumber, QVariant());
    EXPECT_EQ(f.link.calls, std::vector<std::string>{}) << "no pull mirrored to the peer";
    EXPECT_FALSE(f.model.side().playback());
    EXPECT_FALSE(f.model.bottom().run().playback);
    // The cube with no point rests at its low glow, whatever the point was not.
    EXPECT_EQ(controls.trackTrial(QVariant(QPointF(std::nan(""), 400)), 120), 0);
    const auto restingCube = f.link.calls;
    ASSERT_EQ(restingCube.size(), 1u);
    EXPECT_EQ(controls.trackTrial(QVariant(), 120), 0);
    EXPECT_EQ(f.link.calls, (std::vector<std::string>{restingCube.back(), restingCube.back()}));

    const double now = f.scheduler.clock().mediaTime();
    const QString id = controls.beginArrival(std::nan(""));
    ASSERT_TRUE(f.model.incoming().confirmation());
    EXPECT_EQ(f.model.incoming().confirmation()->startedAt, now);
    controls.landArrival(id, std::nan(""));
    EXPECT_EQ(f.model.incoming().confirmation()->holdUntil, now);
    f.scheduler.advance(2.0);
    EXPECT_FALSE(f.model.incoming().confirmation()) << "the receipt closed";
}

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

TEST(SurfaceView, TheLeftEdgeSurfacesLightReachesItsTilesAndTheRightEdgeLeavesThemDark) {
    struct Case {
        const char* name;
        bool rightEdge;
        bool reduceMotion;
        bool refracts;
    };
    const Case cases[] = {
        {"left edge", false, false, true},
        {"left edge under reduced motion", false, true, false},
        {"right edge", true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ViewFixture f(c.rightEdge);
        f.model.setReduceMotion(c.reduceMotion);
        const TavrinControls controls = f.model.controls();
        controls.track(controls.sideDropBoundaryX);
        f.scheduler.advance(1.0);
        const PhoneTavrinRipple& ripple = f.view.ripple()->ripple();
        EXPECT_EQ(refracts(ripple, QRectF(2, 100, 130, 130)), c.refracts);
        if (c.rightEdge) {
            EXPECT_EQ(ripple, PhoneTavrinRipple{});
        } else {
            EXPECT_EQ(ripple.bounds, QRectF(0, 0, 400, 800));
            EXPECT_NEAR(ripple.pull, 0.75, 0.02); // the spring has settled at the drop boundary's pull
            EXPECT_FALSE(ripple.bottom);
        }
        controls.track(std::nullopt);
        f.scheduler.advance(3.0);
        EXPECT_FALSE(refracts(f.view.ripple()->ripple(), QRectF(2, 100, 130, 130)));
    }
}

TEST(SurfaceView, TheWindowsSceneAndReduceMotionReachTheModel) {
    ViewFixture f;
    ui::Environment environment;
    f.view.setEnvironment(&environment);
    SurfaceControls& controls = *f.view.controls();

    environment.setScenePhase(ui::Environment::ScenePhase::Background);
    controls.trackBottom(1.0);
    EXPECT_EQ(controls.releaseBottom(QPointF(200, 700), false), SurfaceControls::kRefusedAtOnce);
    environment.setScenePhase(ui::Environment::ScenePhase::Active);
    controls.trackBottom(1.0);
    EXPECT_GT(controls.releaseBottom(QPointF(200, 700), false), 0);
    f.scheduler.advance(3);

    environment.setReduceMotion(true);
    controls.track(controls.sideDropBoundaryX());
    f.scheduler.advance(1);
    EXPECT_EQ(f.view.ripple()->ripple().strength, 0);
    environment.setReduceMotion(false);
    f.scheduler.advance(0.1);
    EXPECT_GT(f.view.ripple()->ripple().strength, 0.5F);
}

// An object of a QML source with its required properties; null (and a failure) when it cannot be made.
std::unique_ptr<QObject> makeQml(QQmlEngine& engine, const char* source, const QVariantMap& properties) {
    QQmlComponent component(&engine);
    component.setData(source, QUrl());
    std::unique_ptr<QObject> object(component.createWithInitialProperties(properties));
    EXPECT_TRUE(object) << component.errorString().toStdString();
    return object;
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
    const auto root = makeQml(engine, kSurfaceWithPrompt, {{QStringLiteral("surfaceView"), QVariant::fromValue(&f.view)}});
    ASSERT_TRUE(root);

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
    // So does a move of anything the surface lies in, as a layout moves it.
    qobject_cast<QQuickItem*>(root.get())->setX(5);
    EXPECT_EQ(f.view.lights()->layoutFrame(), QRectF(25, 150, 400, 800));
    // The tab's prompt moved with them.
    EXPECT_NEAR(f.view.bottomPrompt()->rect.center().x(), 225, 0.5);
    EXPECT_NEAR(f.view.bottomPrompt()->rect.bottom(), 950 - 280.6, 0.5);

    // Larger text makes a larger box, measured and drawn a step up for each step of the text size.
    auto* promptItem = root->property("prompt").value<QQuickItem*>();
    ui::Environment environment;
    environment.setTextSize(ui::Environment::TextSize::ExtraExtraLarge);
    promptItem->setProperty("environment", QVariant::fromValue(&environment));
    EXPECT_EQ(f.view.bottomPrompt()->textStep, 2);
    EXPECT_EQ(f.view.bottomPrompt()->rect.size(), promptBox(prompt->title, 2));
    EXPECT_GT(f.view.bottomPrompt()->rect.width(), box.width());

    promptItem->setVisible(false);
    EXPECT_FALSE(f.view.bottomPrompt()->held); // a hidden prompt asks for nothing
    delete promptItem;
    EXPECT_FALSE(f.view.bottomPrompt().has_value());
}

// Content that drags through the controls as a tab's QML does.
const char* const kDraggingContent = R"(
import QtQuick
import tavrin.surface
QtObject {
    required property SurfaceControls controls
    property var answers: []
    function drag(x) { return controls.track(x) }
    function leave() { return controls.track(undefined) }
    function burn(pull) {
        controls.trackBottom(pull)
        return controls.releaseBottom(Qt.point(200, 700), false)
    }
    function burnUnpulled() { return burn(undefined) }
    property Connections answered: Connections {
        target: controls
        function onBottomReleaseAnswered(ticket, accepted) { answers.push([ticket, accepted]) }
    }
}
)";

TEST(SurfaceControls, QmlContentDragsAndBurnsThroughTheTableAndHearsEachBurnOnce) {
    ViewFixture f;
    QQmlEngine engine;
    const auto content =
        makeQml(engine, kDraggingContent, {{QStringLiteral("controls"), QVariant::fromValue(f.view.controls())}});
    ASSERT_TRUE(content);
    const auto call = [&](const char* function, const QVariant& argument = {}) {
        QVariant result;
        const bool called = argument.isValid()
                                ? QMetaObject::invokeMethod(content.get(), function, Q_RETURN_ARG(QVariant, result),
                                                            Q_ARG(QVariant, argument))
                                : QMetaObject::invokeMethod(content.get(), function, Q_RETURN_ARG(QVariant, result));
        EXPECT_TRUE(called) << function;
        return result;
    };

    // The table follows the surface: moving it moves the drop boundary.
    f.view.lights()->setLayoutFrame(QRectF(30, 0, 400, 800));
    EXPECT_DOUBLE_EQ(f.view.controls()->sideDropBoundaryX(), 30 + 14 + 0.25 * (218 - 14));
    EXPECT_NEAR(call("drag", f.view.controls()->sideDropBoundaryX()).toDouble(), 0.75, 1e-9);
    EXPECT_TRUE(f.model.side().playback().has_value());
    EXPECT_EQ(call("leave").toDouble(), 0);

    // A burn with no bottom run is refused at once, by the answer; one over the target answers later.
    f.scheduler.advance(3);
    EXPECT_EQ(call("burnUnpulled").toInt(), SurfaceControls::kRefusedAtOnce);
    const int ticket = call("burn", 1.0).toInt();
    EXPECT_GT(ticket, 0);
    f.scheduler.advance(1);
    const QVariantList answers = content->property("answers").toList();
    ASSERT_EQ(answers.size(), 1);
    EXPECT_EQ(answers[0].toList()[0].toInt(), ticket);
    EXPECT_TRUE(answers[0].toList()[1].toBool());
}

} // namespace
} // namespace tavrin::surface
