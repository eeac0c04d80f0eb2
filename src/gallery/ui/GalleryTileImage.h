#pragma once

#include <QImage>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace tavrin::gallery {

class GalleryCell;

// Draws a grid tile's picture: filling the square (a portrait picture aligned to the top), clipped to
// the item. The texture is made again only when the tile shows another picture.
class GalleryTileImage : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    // The GalleryCell whose picture is drawn.
    Q_PROPERTY(QObject* cell READ cell WRITE setCell NOTIFY cellChanged)

public:
    explicit GalleryTileImage(QQuickItem* parent = nullptr);

    QObject* cell() const;
    void setCell(QObject* cell);

Q_SIGNALS:
    void cellChanged();

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    QPointer<GalleryCell> cell_;
    QMetaObject::Connection changes_;
    qint64 textureKey_ = 0;
};

} // namespace tavrin::gallery
