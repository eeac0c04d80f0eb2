#pragma once

#include "surface/ui/EffectFrameFeed.h"
#include "surface/ui/LightCoordinator.h"

#include <QPointer>
#include <QQuickFramebufferObject>
#include <QtQml/qqmlregistration.h>
#include <atomic>
#include <memory>

namespace tavrin::surface {

// Shows one pass of the edge light for the frames of a feed. It draws only when the frame lights
// something, or once more after it stopped (which clears it), or when its size changes; an idle
// light costs no frames, and while dark it covers no pixels of the frames others draw. The pass is fixed once the item is complete.
class TavrinLight : public QQuickFramebufferObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Pass pass READ pass WRITE setPass NOTIFY passChanged)
    Q_PROPERTY(tavrin::surface::EffectFrameFeed* feed READ feed WRITE setFeed NOTIFY feedChanged)
    // How many times the renderer has drawn; for tests and the benchmark.
    Q_PROPERTY(int drawCount READ drawCount)

public:
    enum class Pass { Combined, Bottom, Embers, Recovery };
    Q_ENUM(Pass)

    explicit TavrinLight(QQuickItem* parent = nullptr);

    Pass pass() const { return pass_; }
    void setPass(Pass pass);
    EffectFrameFeed* feed() const { return feed_; }
    void setFeed(EffectFrameFeed* feed);
    int drawCount() const { return drawCount_->load(); }
    // The folder the renderer takes its shader functions from (the built-in library unless set); read
    // when the renderer is made.
    void setShaderLibrary(const QString& folder) { shaderLibrary_ = folder; }

    Renderer* createRenderer() const override;

    // Render thread, while the main thread waits: the scene to draw, after the renderer's first sync.
    LightScene sceneForRenderer(bool rendererIsNew);

Q_SIGNALS:
    void passChanged();
    void feedChanged();

protected:
    void componentComplete() override;
    // Render thread, while the main thread waits. Without OpenGL (the software renderer) it shows
    // nothing, and says so once.
    QSGNode* updatePaintNode(QSGNode* node, UpdatePaintNodeData* data) override;

private:
    void show();
    float headroom() const;

    Pass pass_ = Pass::Combined;
    QString shaderLibrary_;
    QPointer<EffectFrameFeed> feed_;
    std::unique_ptr<LightCoordinator> coordinator_;
    std::shared_ptr<std::atomic<int>> drawCount_ = std::make_shared<std::atomic<int>>(0);
    bool toldNoOpenGL_ = false;
};

EffectPass effectPass(TavrinLight::Pass pass);

} // namespace tavrin::surface
