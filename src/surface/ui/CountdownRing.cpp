#include "surface/ui/CountdownRing.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace tavrin::surface {

CountdownRing::CountdownRing(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
}

void CountdownRing::setProgress(double progress) {
    // Outside input of a countdown: a value that is not a number shows no time left.
    const double clamped = std::isfinite(progress) ? std::clamp(progress, 0.0, 1.0) : 0.0;
    if (clamped != progress_) {
        progress_ = clamped;
        Q_EMIT progressChanged();
        update();
    }
}

void CountdownRing::setColor(const QColor& color) {
    if (color != color_) {
        color_ = color;
        Q_EMIT colorChanged();
        update();
    }
}

void CountdownRing::paint(QPainter* painter) {
    painter->setRenderHint(QPainter::Antialiasing);
    const double inset = kLineWidth / 2;
    const QRectF circle = boundingRect().adjusted(inset, inset, -inset, -inset);
    QColor track = color_;
    track.setAlphaF(float(color_.alphaF() * kTrackOpacity));
    painter->setPen(QPen(track, kLineWidth));
    painter->drawEllipse(circle);
    if (progress_ <= 0) {
        return;
    }
    QPen arc(color_, kLineWidth);
    arc.setCapStyle(Qt::RoundCap);
    painter->setPen(arc);
    // Qt's angles are sixteenths of a degree, counter-clockwise from three o'clock.
    painter->drawArc(circle, 90 * 16, -qRound(progress_ * 360 * 16));
}

} // namespace tavrin::surface
