/*
 * Draws the particle field as one geometry node in the Qt Quick scene graph. A change of
 * appearance or size only calls update(); the scene graph later calls updatePaintNode, which lays
 * the particles out anew, turns them into triangles and copies these, coloured, into the node. The
 * node made on the first pass is handed back in and used again.
 */
#include "ShareParticlesView.h"

#include "ShareParticleMesh.h"
#include "share/ShareParticles.h"

#include <QQuickWindow>
#include <QSGGeometryNode>
#include <QSGVertexColorMaterial>
#include <algorithm>

namespace tavrin::share {

ShareParticlesView::ShareParticlesView(QQuickItem* parent) : QQuickItem(parent) {
    setFlag(ItemHasContents);
    QObject::connect(this, &ShareParticlesView::appearanceChanged, this, [this] { update(); });
    QObject::connect(this, &QQuickItem::widthChanged, this, [this] { update(); });
    QObject::connect(this, &QQuickItem::heightChanged, this, [this] { update(); });
}

QSGNode* ShareParticlesView::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    auto* node = static_cast<QSGGeometryNode*>(old);
    if (!node) {
        node = new QSGGeometryNode;
        auto* geometry = new QSGGeometry(QSGGeometry::defaultAttributes_ColoredPoint2D(), 0);
        geometry->setDrawingMode(QSGGeometry::DrawTriangles);
        node->setGeometry(geometry);
        node->setMaterial(new QSGVertexColorMaterial);
        // The node deletes its geometry and material with itself, so nothing here has to free
        // them.
        node->setFlags(QSGNode::OwnsGeometry | QSGNode::OwnsMaterial);
    }
    const ShareParticleLook look{dark_, increasedContrast_};
    const auto particles = ShareParticles::layout(ShareParticles::table(), distance_, speed_, size(), look);
    // About one pixel of soft edge.
    const double fringe = 1.0 / std::max(window() ? window()->effectiveDevicePixelRatio() : 1.0, 1.0);
    std::vector<ShareParticleVertex> vertices;
    vertices.reserve(particles.size() * static_cast<std::size_t>(shareParticleVertexCount()));
    for (const auto& particle : particles) {
        appendShareParticleTriangles(particle, fringe, vertices);
    }
    QSGGeometry* geometry = node->geometry();
    geometry->allocate(static_cast<int>(vertices.size()));
    auto* points = geometry->vertexDataAsColoredPoint2D();
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        // Premultiplied, as the material blends.
        const double a = std::clamp(static_cast<double>(vertices[i].opacity), 0.0, 1.0);
        // Adding 0.5 rounds to the nearest value: a red of 200 at opacity 0.5 is stored as 100,
        // with alpha 128.
        points[i].set(vertices[i].x, vertices[i].y, static_cast<uchar>(color_.red() * a + 0.5),
                      static_cast<uchar>(color_.green() * a + 0.5), static_cast<uchar>(color_.blue() * a + 0.5),
                      static_cast<uchar>(255 * a + 0.5));
    }
    // The vertices changed in place, so the renderer has to be told, or it may keep drawing the
    // old ones.
    node->markDirty(QSGNode::DirtyGeometry);
    return node;
}

} // namespace tavrin::share
