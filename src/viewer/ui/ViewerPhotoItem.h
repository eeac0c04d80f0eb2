#pragma once

#include "viewer/ZoomCanvas.h"

#include <QImage>
#include <QMetaObject>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QRectF>
#include <QtQml/qqmlregistration.h>

namespace tavrin::viewer {

// Draws a viewer page's photo as its zoom canvas lays it out: the picture in the canvas's `photoRect`
// inside the clip `cropRect` (continuous rounded corners of `cornerRadius`), dissolving from its
// `previousImage` while `dissolve` is below 1. Both rectangles are the item's own coordinates, the
// photo's relative to the clip. It follows the canvas itself, so a page that goes before its item does
// leaves the last drawing rather than bindings to nothing.
class ViewerPhotoItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* canvas READ canvas WRITE setCanvas NOTIFY canvasChanged)

public:
    explicit ViewerPhotoItem(QQuickItem* parent = nullptr);
    void paint(QPainter* painter) override;

    QObject* canvas() const { return canvas_; }
    void setCanvas(QObject* canvas);

Q_SIGNALS:
    void canvasChanged();

private:
    void takeCanvas();

    QPointer<ZoomCanvas> canvas_;
    QMetaObject::Connection frameChanged_;
    QMetaObject::Connection imageChanged_;
    QImage image_;
    QImage previous_;
    double dissolve_ = 1;
    QRectF crop_;
    QRectF photo_;
    double radius_ = 0;
};

} // namespace tavrin::viewer
