#pragma once

#include <QImage>
#include <QQuickPaintedItem>
#include <QRectF>
#include <QtQml/qqmlregistration.h>

namespace tavrin::viewer {

// Draws a viewer page's photo as its zoom canvas lays it out: the picture in `photoRect` inside the clip
// `cropRect` (continuous rounded corners of `cornerRadius`), dissolving from `previousImage` while
// `dissolve` is below 1. Both rectangles are the item's own coordinates, the photo's relative to the clip.
class ViewerPhotoItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QImage image MEMBER image_ WRITE setImage NOTIFY changed)
    Q_PROPERTY(QImage previousImage MEMBER previous_ WRITE setPreviousImage NOTIFY changed)
    Q_PROPERTY(double dissolve MEMBER dissolve_ WRITE setDissolve NOTIFY changed)
    Q_PROPERTY(QRectF cropRect MEMBER crop_ WRITE setCropRect NOTIFY changed)
    Q_PROPERTY(QRectF photoRect MEMBER photo_ WRITE setPhotoRect NOTIFY changed)
    Q_PROPERTY(double cornerRadius MEMBER radius_ WRITE setCornerRadius NOTIFY changed)

public:
    explicit ViewerPhotoItem(QQuickItem* parent = nullptr);
    void paint(QPainter* painter) override;

    void setImage(const QImage& image);
    void setPreviousImage(const QImage& image);
    void setDissolve(double dissolve);
    void setCropRect(const QRectF& rect);
    void setPhotoRect(const QRectF& rect);
    void setCornerRadius(double radius);

Q_SIGNALS:
    void changed();

private:
    void changedNow();

    QImage image_;
    QImage previous_;
    double dissolve_ = 1;
    QRectF crop_;
    QRectF photo_;
    double radius_ = 0;
};

} // namespace tavrin::viewer
