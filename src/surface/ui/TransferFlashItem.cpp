/*
 * Paints the streaks of the current flash and repaints whenever the followed lights signal a flash
 * change or are replaced. The item keeps no copy of the flash: paint() reads it from the lights
 * each time and draws nothing when there is none.
 */
#include "surface/ui/TransferFlashItem.h"

#include "surface/ui/FollowedObject.h"

#include <QPainter>
#include <QRadialGradient>
#include <algorithm>

namespace tavrin::surface {

TransferFlashItem::TransferFlashItem(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
}

void TransferFlashItem::setLights(SurfaceLights* lights) {
    const bool changed = followObject(*this, lights_, lights, [this](SurfaceLights& next) {
        connect(&next, &SurfaceLights::flashChanged, this, [this] { update(); });
    });
    if (!changed) {
        return;
    }
    Q_EMIT lightsChanged();
    update();
}

void TransferFlashItem::paint(QPainter* painter) {
    if (!lights_ || !lights_->flash()) {
        return;
    }
    const TransferFlash& flash = *lights_->flash();
    const QColor colour = QColor::fromRgbF(flash.red, flash.green, flash.blue);
    painter->setPen(Qt::NoPen);
    for (const TransferFlash::Streak& streak : flash.streaks) {
        if (streak.glowOpacity > 0 && !streak.glow.isEmpty()) {
            // The radius is half the longer side. For a glow of 40 by 10 it is 20, so the colour
            // fades out fully at the long ends, while the ellipse cuts it off at 5 across the
            // short side.
            QRadialGradient glow(streak.glow.center(), std::max(streak.glow.width(), streak.glow.height()) / 2);
            QColor inner = colour;
            inner.setAlphaF(std::min(streak.glowOpacity, 1.0F));
            // The same colour at zero alpha, so the glow fades in opacity without shifting in hue.
            QColor outer = colour;
            outer.setAlphaF(0);
            glow.setColorAt(0, inner);
            glow.setColorAt(1, outer);
            painter->setBrush(glow);
            painter->drawEllipse(streak.glow);
        }
        // Drawn after its glow so that the white core lies on top.
        if (streak.coreOpacity > 0 && !streak.core.isEmpty()) {
            QColor core(Qt::white);
            core.setAlphaF(std::min(streak.coreOpacity, 1.0F));
            painter->setBrush(core);
            painter->drawEllipse(streak.core);
        }
    }
}

} // namespace tavrin::surface
