#include "EdgeShots.h"

namespace tavrin::shot {

using surface::EffectFrame;

namespace {

EffectFrame sideFrame(QSizeF size) {
    EffectFrame frame;
    frame.geometry = {float(size.width()), float(size.height()), float(size.height() / 2), 0};
    frame.motion = {0, 1, 0, 1};
    return frame;
}

} // namespace

void EdgeScenes::idle(surface::EffectFrameFeed& side, surface::EffectFrameFeed& bottom) {
    side.show(surface::idleEffectFrame());
    bottom.show(surface::idleEffectFrame());
}

void EdgeScenes::pulledLeft(surface::EffectFrameFeed& side, QSizeF size, float pull) {
    EffectFrame frame = sideFrame(size);
    frame.geometry.w = pull;
    frame.approach = pull;
    frame.gradient = {0, 0, 0, pull >= 0.75F ? 1.0F : 0.0F};
    side.show(frame);
}

void EdgeScenes::receipt(surface::EffectFrameFeed& side, QSizeF size) {
    EffectFrame frame = sideFrame(size);
    frame.geometry.w = 1;
    frame.motion = {1.2F, 1, 1, 1};
    frame.confirmation = {1, 0.4F, 1.2F, 1};
    side.show(frame);
}

void EdgeScenes::burnPrompt(surface::EffectFrameFeed& bottom, QSizeF size) {
    EffectFrame frame;
    frame.geometry = {float(size.height()), float(size.width()), float(size.width() / 2), 0.8F};
    frame.bottom = 1;
    frame.approach = 0.6F;
    frame.burnBreathPhase = 1.2F;
    surface::BurnPrompt prompt;
    const QSizeF box(220, 48);
    prompt.text = {QStringLiteral("Release to burn"), box, 5, 0, 3};
    prompt.frame.pose = {float(size.width() / 2), float(size.height() - 120), 0, 1};
    prompt.frame.geometry = {float(box.width()), float(box.height()), 5, 0};
    prompt.frame.viewport[0] = float(size.width());
    prompt.frame.viewport[1] = float(size.height());
    bottom.show(frame, prompt);
}

void EdgeScenes::recoveryPlume(EdgeModels& models, QSizeF size, double elapsed) {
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
             {QStringLiteral("plume"), QVariant::fromValue(models.showsPlume ? &models.plume : nullptr)},
             {QStringLiteral("backdrop"), QStringLiteral("#14161c")}},
            size,
            scale};
}

} // namespace tavrin::shot
