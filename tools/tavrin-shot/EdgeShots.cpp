/*
 * Puts the edge lights and the surface into the moments to be shown, in two ways. The edge scenes
 * write finished light frames by hand and show them in the side and bottom feeds, without playing
 * a drag. The surface scenes open a surface in the models, drive its controls and move the manual
 * clock on. A scene runs before its request, which passes pointers into the models, so the models
 * must stay alive while the shot is taken.
 */
#include "EdgeShots.h"

namespace tavrin::shot {

using surface::EffectFrame;

namespace {

// The third geometry value puts the light halfway down, 422 for a height of 844. The last one is
// the pull, 0 here, which the pulled and receipt frames overwrite.
EffectFrame sideFrame(QSizeF size) {
    EffectFrame frame;
    frame.geometry = {float(size.width()), float(size.height()), float(size.height() / 2), 0};
    frame.motion = {0, 1, 0, 1};
    return frame;
}

EffectFrame pulledLeftFrame(QSizeF size, float pull) {
    EffectFrame frame = sideFrame(size);
    frame.geometry.w = pull;
    frame.approach = pull;
    // The last value switches on instead of growing with the pull: 0.74 gives 0, 0.75 gives 1.
    frame.gradient = {0, 0, 0, pull >= 0.75F ? 1.0F : 0.0F};
    return frame;
}

// Height and width trade places because this light runs along the bottom: 390 by 844 gives 844,
// 390 and a centre of 195.
EffectFrame burnFrame(QSizeF size) {
    EffectFrame frame;
    frame.geometry = {float(size.height()), float(size.width()), float(size.width() / 2), 0.8F};
    frame.bottom = 1;
    frame.approach = 0.6F;
    frame.burnBreathPhase = 1.2F;
    return frame;
}

// The prompt as the content places it, 120 points above the bottom, in window coordinates.
surface::BurnPromptSample burnPlacement(QSizeF size) {
    return {{size.width() / 2, size.height() - 120}, 0, 1,
            surface::PromptText{QStringLiteral("Drop to Burn Photo"), QSizeF(220, 48), 5, 0, 3}};
}

// Both branches have the plume's pointer type, so a hidden plume arrives as a typed null and not
// as an invalid variant.
QVariant plumeOf(EdgeModels& models) {
    return QVariant::fromValue(models.showsPlume ? &models.plume : nullptr);
}

} // namespace

void EdgeScenes::idle(surface::EffectFrameFeed& side, surface::EffectFrameFeed& bottom) {
    side.show(surface::idleEffectFrame());
    bottom.show(surface::idleEffectFrame());
}

void EdgeScenes::pulledLeft(surface::EffectFrameFeed& side, QSizeF size, float pull) {
    side.show(pulledLeftFrame(size, pull));
}

void EdgeScenes::receipt(surface::EffectFrameFeed& side, QSizeF size) {
    EffectFrame frame = sideFrame(size);
    frame.geometry.w = 1;
    frame.motion = {1.2F, 1, 1, 1};
    frame.confirmation = {1, 0.4F, 1.2F, 1};
    side.show(frame);
}

void EdgeScenes::burnPrompt(surface::EffectFrameFeed& bottom, QSizeF size) {
    bottom.show(burnFrame(size), burnPlacement(size).relative(QRectF(QPointF(0, 0), size)));
}

void EdgeScenes::recoveryPlume(EdgeModels& models, QSizeF size, double elapsed) {
    // Read before the clock moves, so that the cue lies `elapsed` seconds back once it has.
    const double start = models.scheduler.clock().mediaTime();
    models.plume.show(surface::TavrinRecoveryCue{start, false}, size.width(), kPlumeBottomInset);
    models.scheduler.advance(elapsed);
    models.showsPlume = true;
}

ui::ShotRequest EdgeScenes::request(EdgeModels& models, QSize size, double scale) {
    return {QStringLiteral("tavrin.surface"),
            QStringLiteral("EdgeLights"),
            {{QStringLiteral("sideFeed"), QVariant::fromValue(&models.sideLight)},
             {QStringLiteral("bottomFeed"), QVariant::fromValue(&models.bottomLight)},
             {QStringLiteral("plume"), plumeOf(models)},
             {QStringLiteral("backdrop"), QStringLiteral("#14161c")}},
            size,
            scale};
}

namespace {

// Emplacing destroys the surface of an earlier scene, so references to that one end here.
ShotSurface& openSurface(EdgeModels& models, QSizeF size, bool rightEdge) {
    return models.surface.emplace(models.scheduler, models.frames, QRectF(QPointF(0, 0), size), rightEdge);
}

} // namespace

void SurfaceScenes::idle(EdgeModels& models, QSizeF size) {
    openSurface(models, size, false);
    models.scheduler.advance(kSettle);
}

void SurfaceScenes::pulled(EdgeModels& models, QSizeF size, bool rightEdge) {
    const surface::TavrinControls controls = openSurface(models, size, rightEdge).model().controls();
    controls.track(controls.sideDropBoundaryX);
    models.scheduler.advance(kSettle);
}

void SurfaceScenes::receipt(EdgeModels& models, QSizeF size) {
    const surface::TavrinControls controls = openSurface(models, size, false).model().controls();
    // The target is the left edge, so past the boundary means a smaller x.
    controls.track(controls.sideDropBoundaryX - 20);
    models.scheduler.advance(0.6);
    controls.release();
    controls.beginSending(QPointF(controls.sideDropBoundaryX - 20, size.height() / 2));
    models.scheduler.advance(0.1);
    controls.finish(true, models.scheduler.clock().mediaTime());
    // The clock stops 0.15 s after the confirmation to catch the receipt in play, where kSettle
    // would let it run on.
    models.scheduler.advance(0.15);
}

QRectF SurfaceScenes::promptRect(QSizeF size) {
    const QSizeF box(220, 48);
    // Centred, so a width of 390 leaves (390 - 220) / 2 = 85 on either side. Taking off the box's
    // height puts its lower side, not its top, at the inset.
    return {QPointF((size.width() - box.width()) / 2, size.height() - surface::BottomPromptMotion::kBottomInset - box.height()),
            box};
}

void SurfaceScenes::burn(EdgeModels& models, QSizeF size) {
    ShotSurface& shown = openSurface(models, size, false);
    shown.view().setBottomPrompt(surface::BottomPromptRequest{QStringLiteral("Drop to Burn Photo"), true, promptRect(size), 0, 3});
    shown.model().controls().trackBottom(1);
    models.scheduler.advance(kSettle);
}

ui::ShotRequest SurfaceScenes::request(EdgeModels& models, QSize size, double scale) {
    return {QStringLiteral("tavrin.surface"),
            QStringLiteral("SurfaceLayers"),
            {{QStringLiteral("view"), QVariant::fromValue(models.surface ? &models.surface->view() : nullptr)},
             {QStringLiteral("backdrop"), QStringLiteral("#14161c")}},
            size,
            scale};
}

} // namespace tavrin::shot
