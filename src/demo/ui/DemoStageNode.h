#pragma once

#include "demo/ui/DemoRenderer.h"

#include <QSGGeometryNode>
#include <QSGMaterial>
#include <QSGTexture>
#include <functional>
#include <memory>

class QQuickWindow;

namespace tavrin::demo {

// Draws the stage's half-float light into the window as the scene graph draws the item: clamped and
// encoded as sRGB, at the item's place and opacity.
class StageEncodeMaterial : public QSGMaterial {
public:
    StageEncodeMaterial();

    QSGMaterialType* type() const override;
    QSGMaterialShader* createShader(QSGRendererInterface::RenderMode mode) const override;
    int compare(const QSGMaterial* other) const override;

    QSGTexture* light = nullptr; // not owned
};

// The demo view's node: it owns the renderer, which draws each new drawing into its half-float target
// before the scene graph renders, and shows that target with StageEncodeMaterial. Render thread.
class DemoStageNode : public QSGGeometryNode {
public:
    using MakeRenderer = std::function<std::unique_ptr<DemoRenderer>()>;

    DemoStageNode(QQuickWindow& window, MakeRenderer makeRenderer);
    ~DemoStageNode() override;

    // While the main thread waits: the next drawing, for the item's rectangle `rect` of `pixels`.
    // `texelPerPixel`: the rectangle covers exactly `pixels` of the window, on whole pixels, so each
    // pixel shows one texel of the light and needs no filtering.
    void take(const DemoDrawing& drawing, const QRectF& rect, const QSize& pixels, bool texelPerPixel);
    // Draws the drawing last taken, once.
    void preprocess() override;

private:
    QQuickWindow& window_;
    MakeRenderer makeRenderer_;
    std::unique_ptr<DemoRenderer> renderer_;
    std::unique_ptr<QSGTexture> light_;
    DemoDrawing drawing_;
    QRectF rect_;
    bool drawPending_ = false;
    QSGGeometry geometry_;
    StageEncodeMaterial material_;
};

} // namespace tavrin::demo
