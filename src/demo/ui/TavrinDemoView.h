#pragma once

#include "demo/DemoStreakClock.h"
#include "demo/ui/DemoRenderer.h"
#include "demo/ui/DemoSceneFeed.h"

#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>
#include <atomic>
#include <memory>

namespace tavrin::demo {

// Shows the demo's stage for the scenes of a feed. Every new scene is drawn once, on request; the view
// never animates on its own. Before its renderer exists the latest scene is kept and drawn first. The
// grid is rasterised once per stage size and display scale, the artwork and the symbol atlas once.
// The stage is drawn into a half-float target and from there straight into the window (DemoStageNode).
class TavrinDemoView : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(tavrin::demo::DemoSceneFeed* feed READ feed WRITE setFeed NOTIFY feedChanged)
    // The cube artwork (a resource or file path); empty: no cards are drawn.
    Q_PROPERTY(QString artwork READ artwork WRITE setArtwork NOTIFY artworkChanged)
    // How many times the renderer has drawn; for tests and the benchmark.
    Q_PROPERTY(int drawCount READ drawCount)

public:
    static constexpr double kPreviewGain = 1.14;

    explicit TavrinDemoView(QQuickItem* parent = nullptr);

    DemoSceneFeed* feed() const { return feed_; }
    void setFeed(DemoSceneFeed* feed);
    QString artwork() const { return artworkPath_; }
    void setArtwork(const QString& path);
    int drawCount() const { return drawCount_->load(); }
    // The folder the renderer takes its shader functions from (the built-in library unless set); read
    // when the renderer is made.
    void setShaderLibrary(const QString& folder) { shaderLibrary_ = folder; }


Q_SIGNALS:
    void feedChanged();
    void artworkChanged();

protected:
    // Without OpenGL (the software renderer) it shows nothing, and says so once.
    QSGNode* updatePaintNode(QSGNode* node, UpdatePaintNodeData* data) override;
    // A new size or display scale draws the stage again.
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
    void show();

    QPointer<DemoSceneFeed> feed_;
    QString artworkPath_;
    QString shaderLibrary_;
    DemoStreakClock streakClock_;
    DemoDrawing drawing_;
    QSizeF gridSize_;
    double gridScale_ = 0;
    quint64 nextPictureKey_ = 0;
    std::shared_ptr<std::atomic<int>> drawCount_ = std::make_shared<std::atomic<int>>(0);
    bool toldNoOpenGL_ = false;
};

} // namespace tavrin::demo
