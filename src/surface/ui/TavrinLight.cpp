#include "surface/ui/TavrinLight.h"

#include "surface/ui/EffectRenderer.h"
#include "surface/ui/FollowedObject.h"
#include "surface/ui/LightLog.h"
#include "surface/ui/PromptRaster.h"

#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QSGSimpleTextureNode>

namespace tavrin::surface {

EffectPass effectPass(TavrinLight::Pass pass) {
    switch (pass) {
    case TavrinLight::Pass::Combined:
        return EffectPass::Combined;
    case TavrinLight::Pass::Bottom:
        return EffectPass::Bottom;
    case TavrinLight::Pass::Embers:
        return EffectPass::Embers;
    case TavrinLight::Pass::Recovery:
        return EffectPass::Recovery;
    }
    return EffectPass::Combined;
}

TavrinLight::TavrinLight(QQuickItem* parent)
    : QQuickFramebufferObject(parent), shaderLibrary_(EffectRenderer::builtInLibrary()) {}

void TavrinLight::setPass(Pass pass) {
    // A renderer is made for one pass and never switched.
    if (coordinator_ || pass == pass_) {
        return;
    }
    pass_ = pass;
    Q_EMIT passChanged();
}

void TavrinLight::setFeed(EffectFrameFeed* feed) {
    const bool changed = followObject(*this, feed_, feed, [this](EffectFrameFeed& next) {
        connect(&next, &EffectFrameFeed::changed, this, &TavrinLight::show);
    });
    if (!changed) {
        return;
    }
    Q_EMIT feedChanged();
    show();
}

QSGNode* TavrinLight::updatePaintNode(QSGNode* node, UpdatePaintNodeData* data) {
    if (window() && window()->rendererInterface()->graphicsApi() != QSGRendererInterface::OpenGL) {
        if (!toldNoOpenGL_) {
            toldNoOpenGL_ = true;
            qCWarning(lcLightRenderer) << "the edge light draws with OpenGL, which this window does not use: it stays dark";
        }
        delete node;
        return nullptr;
    }
    QSGNode* drawn = QQuickFramebufferObject::updatePaintNode(node, data);
    // A dark light covers no pixels. It fills the surface, and Qt Quick draws every node of the window in
    // every frame, so an unlit full-window texture would cost each frame of any animation elsewhere.
    if (auto* quad = dynamic_cast<QSGSimpleTextureNode*>(drawn); quad && !(coordinator_ && coordinator_->sceneLights())) {
        quad->setRect(QRectF());
    }
    return drawn;
}

void TavrinLight::componentComplete() {
    QQuickFramebufferObject::componentComplete();
    show();
}

float TavrinLight::headroom() const {
    return screenLightHeadroom(effectPass(pass_));
}

void TavrinLight::show() {
    // Items made in C++ are complete at once; in QML the pass is set before this.
    if (!isComponentComplete() || !feed_) {
        return;
    }
    if (!coordinator_) {
        coordinator_ = std::make_unique<LightCoordinator>(effectPass(pass_), rasterisePrompt);
        // The first paint makes the renderer, which then draws the latest frame.
        update();
    }
    if (coordinator_->render(feed_->frame(), feed_->prompt(), headroom())) {
        update();
    }
}

QQuickFramebufferObject::Renderer* TavrinLight::createRenderer() const {
    return new EffectRenderer(effectPass(pass_), shaderLibrary_, drawCount_, [](const QString& error) {
        qCCritical(lcLightRenderer, "Could not load the edge light: %s", qUtf8Printable(error));
    });
}

LightScene TavrinLight::sceneForRenderer(bool rendererIsNew) {
    if (!coordinator_) {
        return {};
    }
    if (rendererIsNew) {
        coordinator_->rendererReady(headroom());
    }
    return coordinator_->scene();
}

} // namespace tavrin::surface
