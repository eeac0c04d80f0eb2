#include "demo/ui/TavrinDemoView.h"

#include "demo/ui/DemoPictures.h"
#include "surface/ui/EffectRenderer.h"
#include "surface/ui/FollowedObject.h"
#include "surface/ui/LightCoordinator.h"

#include <QLoggingCategory>
#include <QQuickWindow>
#include <QSGRendererInterface>

namespace tavrin::demo {

namespace {

Q_LOGGING_CATEGORY(lcDemo, "local.tavrin-vask.ios.Metal")

// The desktop's windows show standard range only.
constexpr double kScreenHeadroom = 1.0;

} // namespace

TavrinDemoView::TavrinDemoView(QQuickItem* parent)
    : QQuickFramebufferObject(parent), shaderLibrary_(surface::EffectRenderer::builtInLibrary()) {
    drawing_.atlas = {transferSymbolAtlas(transferSymbolCharacters()), ++nextPictureKey_};
    drawing_.headroom = surface::lightHeadroom(kScreenHeadroom, surface::EffectPass::Combined);
}

void TavrinDemoView::setFeed(DemoSceneFeed* feed) {
    const bool changed = surface::followObject(*this, feed_, feed, [this](DemoSceneFeed& next) {
        connect(&next, &DemoSceneFeed::changed, this, &TavrinDemoView::show);
    });
    if (!changed) {
        return;
    }
    Q_EMIT feedChanged();
    show();
}

void TavrinDemoView::setArtwork(const QString& path) {
    if (path == artworkPath_) {
        return;
    }
    artworkPath_ = path;
    const QImage image = path.isEmpty() ? QImage() : QImage(path);
    drawing_.artwork = {exposedArtwork(image, kPreviewGain), image.isNull() ? 0 : ++nextPictureKey_};
    Q_EMIT artworkChanged();
    update();
}

void TavrinDemoView::show() {
    if (!feed_) {
        return;
    }
    const DemoScene& scene = feed_->scene();
    drawing_.scene = scene;
    if (scene.size.isEmpty()) {
        // Kept, but neither rasterised nor drawn.
        return;
    }
    if (gridSize_ != scene.size || gridScale_ != scene.displayScale) {
        QImage grid = demoGridImage(scene.size, scene.displayScale);
        if (!grid.isNull()) {
            drawing_.grid = {std::move(grid), ++nextPictureKey_};
            gridSize_ = scene.size;
            gridScale_ = scene.displayScale;
        }
    }
    drawing_.streakPlayback = streakClock_.sample(scene.left.motion, scene.streakProgress);
    drawing_.symbolTempo = streakClock_.tempo;
    update();
}

QSGNode* TavrinDemoView::updatePaintNode(QSGNode* node, UpdatePaintNodeData* data) {
    if (window() && window()->rendererInterface()->graphicsApi() != QSGRendererInterface::OpenGL) {
        if (!toldNoOpenGL_) {
            toldNoOpenGL_ = true;
            qCWarning(lcDemo) << "the transfer prototype draws with OpenGL, which this window does not use: it stays dark";
        }
        delete node;
        return nullptr;
    }
    return QQuickFramebufferObject::updatePaintNode(node, data);
}

QQuickFramebufferObject::Renderer* TavrinDemoView::createRenderer() const {
    return new DemoRenderer(shaderLibrary_, drawCount_, [](const QString& error) {
        qCCritical(lcDemo, "Could not load the transfer prototype: %s", qUtf8Printable(error));
    });
}

} // namespace tavrin::demo
