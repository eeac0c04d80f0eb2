/*
 * Turns the cards the overlay last drew into one blurred mask and shows it as a single textured
 * node. A new frame, size or overlay runs redraw() on the main thread, and the scene graph later
 * calls updatePaintNode() to upload the mask. The two share mask_ and maskChanged_ without a lock
 * because Qt blocks the main thread during that call.
 */
#include "CardShadow.h"

#include "cards/OverlayShadow.h"

#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGTexture>

namespace tavrin::cards {

CardShadow::CardShadow(QQuickItem* parent) : QQuickItem(parent) {
    // Without this flag Qt Quick never calls updatePaintNode().
    setFlag(ItemHasContents);
    connect(this, &QQuickItem::widthChanged, this, &CardShadow::redraw);
    connect(this, &QQuickItem::heightChanged, this, &CardShadow::redraw);
}

void CardShadow::setOverlay(QObject* overlay) {
    // Null or an object of another type casts to null and clears the overlay.
    auto* model = qobject_cast<PreviewOverlay*>(overlay);
    if (model == overlay_) {
        return;
    }
    disconnect(frames_);
    overlay_ = model;
    if (model) {
        frames_ = connect(model, &PreviewOverlay::frameChanged, this, &CardShadow::redraw);
    }
    redraw();
    Q_EMIT overlayChanged();
}

void CardShadow::redraw() {
    std::vector<ShadowShape> shapes;
    double strength = 0;
    if (overlay_) {
        strength = overlay_->shadowStrength();
        for (const PreviewOverlay::Drawn& drawn : overlay_->drawn()) {
            if (drawn.image.isNull()) {
                continue; // a card that draws nothing casts nothing
            }
            const CardGeometry& g = drawn.geometry;
            shapes.push_back({g.center, g.size, g.rotation, g.cornerRadius, g.opacity});
        }
    }
    mask_ = OverlayShadow::mask(shapes, size(), strength);
    maskChanged_ = true;
    update();
}

QSGNode* CardShadow::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    auto* node = static_cast<QSGImageNode*>(old);
    if (mask_.isNull() || width() <= 0 || height() <= 0) {
        delete node;
        return nullptr;
    }
    if (!node) {
        node = window()->createImageNode();
        // The node deletes its old texture when given a new one; otherwise each new mask would
        // leak one.
        node->setOwnsTexture(true);
        node->setFiltering(QSGTexture::Linear);
    }
    // An update without a new mask reuses the texture; a fresh node has none and needs one
    // regardless.
    if (maskChanged_ || !node->texture()) {
        node->setTexture(window()->createTextureFromImage(mask_));
        maskChanged_ = false;
    }
    node->setRect(boundingRect());
    return node;
}

} // namespace tavrin::cards
