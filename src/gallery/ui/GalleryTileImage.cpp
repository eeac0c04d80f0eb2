/*
 * Paints one cell's picture as a scene graph image node. A new cell, a new size or the cell's
 * changed signal only schedules a repaint; updatePaintNode then reads the picture and its frame
 * and creates, adjusts or drops the node.
 */
#include "GalleryTileImage.h"

#include "gallery/GalleryCell.h"

#include <QQuickWindow>
#include <QSGImageNode>

namespace tavrin::gallery {

GalleryTileImage::GalleryTileImage(QQuickItem* parent) : QQuickItem(parent) {
    setFlag(ItemHasContents, true);
    setClip(true);
}

QObject* GalleryTileImage::cell() const {
    return cell_.data();
}

void GalleryTileImage::setCell(QObject* cell) {
    auto* tile = qobject_cast<GalleryCell*>(cell);
    if (tile == cell_) {
        return;
    }
    // Otherwise the former cell would go on causing repaints here.
    disconnect(changes_);
    cell_ = tile;
    if (tile) {
        changes_ = connect(tile, &GalleryCell::changed, this, &QQuickItem::update);
    }
    update();
    Q_EMIT cellChanged();
}

void GalleryTileImage::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    update();
}

QSGNode* GalleryTileImage::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    auto* node = static_cast<QSGImageNode*>(old);
    const QImage image = cell_ ? cell_->image() : QImage();
    if (image.isNull() || width() <= 0 || height() <= 0 || !window()) {
        delete node;
        textureKey_ = 0;
        return nullptr;
    }
    if (!node) {
        node = window()->createImageNode();
        // The node deletes its texture when it is given another or is itself deleted.
        node->setOwnsTexture(true);
        node->setFiltering(QSGTexture::Linear);
        textureKey_ = 0;
    }
    // The key changes with the picture's content, so a mere resize keeps the texture.
    if (textureKey_ != image.cacheKey()) {
        node->setTexture(window()->createTextureFromImage(image));
        textureKey_ = image.cacheKey();
    }
    const QRectF frame = cell_->imageFrame(size());
    // Only the part of the picture inside the tile is drawn.
    const QRectF visible = frame.intersected(QRectF(QPointF(0, 0), size()));
    // Picture pixels per item unit: an 800x400 picture framed at (-50, 0, 200, 100) in a 100x100
    // tile gives 4 and 4, so the source is (200, 0, 400, 400).
    const double sx = image.width() / frame.width(), sy = image.height() / frame.height();
    node->setRect(visible);
    node->setSourceRect(QRectF((visible.x() - frame.x()) * sx, (visible.y() - frame.y()) * sy, visible.width() * sx,
                               visible.height() * sy));
    return node;
}

} // namespace tavrin::gallery
