/*
 * Turns the latest scene of a feed into input for a scene graph node. Feed changes and a new
 * artwork path fill one drawing record and ask for an update; when Qt Quick next synchronises the
 * item, updatePaintNode hands that record to the stage node, which gets its renderer through a
 * factory. The pictures in the record carry keys from one rising counter, so a picture made anew
 * never shares a key with an earlier one.
 */
#include "demo/ui/TavrinDemoView.h"

#include "demo/ui/DemoPictures.h"
#include "demo/ui/DemoStageNode.h"
#include "surface/ui/EffectRenderer.h"
#include "surface/ui/FollowedObject.h"
#include "surface/ui/LightCoordinator.h"
#include "surface/ui/LightLog.h"

#include <QQuickWindow>
#include <QSGRendererInterface>
#include <algorithm>
#include <cmath>

namespace tavrin::demo {

namespace {

// Whether `onScreen` (in the window's points) is exactly `pixels`, starting on a whole pixel.
bool coversWholePixels(const QRectF& onScreen, const QSize& pixels, qreal scale) {
    // QSizeF compares sizes with a small tolerance, but the origin must be exactly whole. At scale
    // 1.5 an item at x = 10 starts on pixel 15 and can pass; at x = 11 it starts at 16.5 and
    // cannot.
    const QRectF inPixels(onScreen.topLeft() * scale, onScreen.size() * scale);
    const auto whole = [](qreal v) { return v == std::round(v); };
    return inPixels.size() == QSizeF(pixels) && whole(inPixels.x()) && whole(inPixels.y());
}

} // namespace

TavrinDemoView::TavrinDemoView(QQuickItem* parent)
    : QQuickItem(parent), shaderLibrary_(surface::EffectRenderer::builtInLibrary()) {
    setFlag(ItemHasContents);
    // The counter is raised before use, so the atlas gets key 1 and 0 stays free for "no picture".
    drawing_.atlas = {transferSymbolAtlas(transferSymbolCharacters()), ++nextPictureKey_};
    drawing_.headroom = surface::screenLightHeadroom(surface::EffectPass::Combined);
}

void TavrinDemoView::setFeed(DemoSceneFeed* feed) {
    const bool changed = surface::followObject(*this, feed_, feed, [this](DemoSceneFeed& next) {
        connect(&next, &DemoSceneFeed::changed, this, &TavrinDemoView::show);
    });
    if (!changed) {
        return;
    }
    Q_EMIT feedChanged();
    // Takes up the new feed's current scene at once instead of waiting for its next change signal.
    show();
}

void TavrinDemoView::setArtwork(const QString& path) {
    if (path == artworkPath_) {
        return;
    }
    artworkPath_ = path;
    const QImage image = path.isEmpty() ? QImage() : QImage(path);
    // An empty path or a file that does not load gives a null image, marked with key 0.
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
    // The size and scale are remembered only once a grid was made, so a null grid is tried again
    // with the next scene.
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

QSGNode* TavrinDemoView::updatePaintNode(QSGNode* node, UpdatePaintNodeData*) {
    if (window() && window()->rendererInterface()->graphicsApi() != QSGRendererInterface::OpenGL) {
        if (!toldNoOpenGL_) {
            toldNoOpenGL_ = true;
            qCWarning(surface::lcLightRenderer) << "the transfer prototype draws with OpenGL, which this window does not use: it stays dark";
        }
        // Returning null does not free the old node, so it has to be deleted here first.
        delete node;
        return nullptr;
    }
    if (width() <= 0 || height() <= 0) {
        delete node;
        return nullptr;
    }
    auto* stage = static_cast<DemoStageNode*>(node);
    if (stage == nullptr) {
        // The factory holds copies of the folder and the shared counter rather than the view, so
        // running it does not touch the item. A folder set after this node exists does not reach
        // it.
        stage = new DemoStageNode(*window(), [library = shaderLibrary_, drawCount = drawCount_] {
            return std::make_unique<DemoRenderer>(library, drawCount, [](const QString& error) {
                qCCritical(surface::lcLightRenderer, "Could not load the transfer prototype: %s", qUtf8Printable(error));
            });
        });
    }
    // Whole points times the display scale, as the window lays out pixels.
    const qreal scale = window()->effectiveDevicePixelRatio();
    // An item 100.6 by 50 points at scale 1.5 becomes 100 by 50, then 150 by 75 pixels; it then
    // fails the whole-pixel test, as it really spans 150.9.
    const QSize pixels = QSize(std::max(1, int(width())), std::max(1, int(height()))) * scale;
    stage->take(drawing_, boundingRect(), pixels, coversWholePixels(mapRectToScene(boundingRect()), pixels, scale));
    return stage;
}

void TavrinDemoView::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size()) {
        update();
    }
}

void TavrinDemoView::itemChange(ItemChange change, const ItemChangeData& value) {
    QQuickItem::itemChange(change, value);
    if (change == ItemDevicePixelRatioHasChanged) {
        update();
    }
}

} // namespace tavrin::demo
