#pragma once

#include "surface/ui/SurfaceLights.h"

#include <QPointer>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace tavrin::surface {

// The flash of a send or a clipboard card drawn over the content: its streaks flying into the edge,
// each a soft glow in the flash's colour around a white core. Paints only while a surface's lights
// hold a flash.
class TransferFlashItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(TransferFlash)
    Q_PROPERTY(tavrin::surface::SurfaceLights* lights READ lights WRITE setLights NOTIFY lightsChanged)

public:
    explicit TransferFlashItem(QQuickItem* parent = nullptr);

    SurfaceLights* lights() const { return lights_; }
    void setLights(SurfaceLights* lights);

    void paint(QPainter* painter) override;

Q_SIGNALS:
    void lightsChanged();

private:
    QPointer<SurfaceLights> lights_;
};

} // namespace tavrin::surface
