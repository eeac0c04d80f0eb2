#include "ShareParticlesView.h"

#include "share/ShareParticles.h"

#include <QLinearGradient>
#include <QPainter>
#include <algorithm>

namespace tavrin::share {

ShareParticlesView::ShareParticlesView(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    setOpaquePainting(false);
    QObject::connect(this, &ShareParticlesView::appearanceChanged, this, [this] { update(); });
}

void ShareParticlesView::paint(QPainter* painter) {
    const ShareParticleLook look{dark_, increasedContrast_};
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    for (const auto& particle :
         ShareParticles::layout(ShareParticles::table(), distance_, speed_, size(), look)) {
        const QRectF& bounds = particle.bounds;
        QLinearGradient gradient(bounds.left(), bounds.center().y(), bounds.right(), bounds.center().y());
        QColor edge = color_;
        edge.setAlphaF(static_cast<float>(std::clamp(particle.edgeOpacity, 0.0, 1.0)));
        QColor peak = color_;
        peak.setAlphaF(static_cast<float>(std::clamp(particle.peakOpacity, 0.0, 1.0)));
        gradient.setColorAt(0, edge);
        gradient.setColorAt(particle.peakLocation, peak);
        gradient.setColorAt(1, edge);
        painter->setBrush(gradient);
        painter->drawEllipse(bounds);
    }
}

} // namespace tavrin::share
