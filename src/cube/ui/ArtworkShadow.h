#pragma once

#include <QImage>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace tavrin::cube {

// The soft shadow of a cut-out artwork: its silhouette in black, blurred by `radius` points. The item is
// laid out as the artwork grown by the radius on every side. The blurred silhouette is made once per size
// and radius. Main thread.
class ArtworkShadow : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    // A file path or a Qt resource path (":/...", or "qrc:/...").
    Q_PROPERTY(QString source READ source WRITE setSource NOTIFY appearanceChanged)
    Q_PROPERTY(double radius READ radius WRITE setRadius NOTIFY appearanceChanged)

public:
    explicit ArtworkShadow(QQuickItem* parent = nullptr);

    QString source() const { return source_; }
    void setSource(const QString& source);
    double radius() const { return radius_; }
    void setRadius(double radius);

    // The silhouette of `artwork` at `size` points, blurred by `radius`, with `radius` of room around it.
    static QImage silhouette(const QImage& artwork, QSizeF size, double radius);

    void paint(QPainter* painter) override;

Q_SIGNALS:
    void appearanceChanged();

private:
    QString source_;
    double radius_ = 0;
    QImage artwork_;
    QImage cached_;
    QSizeF cachedSize_;
    double cachedRadius_ = -1;
};

} // namespace tavrin::cube
