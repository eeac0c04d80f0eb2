#pragma once

#include <QColor>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace tavrin::share {

// The share sheet's particle field behind its content, drawn at the distance and speed its owner
// gives for the frame: soft dots in `color` (the label's, green once the desktop confirmed), stretched
// into streaks while the batch goes out. It is one scene-graph node of coloured triangles, rebuilt
// each frame from the field's layout: no painting and no texture to upload. It takes no input.
class ShareParticlesView : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double distance MEMBER distance_ NOTIFY appearanceChanged)
    Q_PROPERTY(double speed MEMBER speed_ NOTIFY appearanceChanged)
    Q_PROPERTY(QColor color MEMBER color_ NOTIFY appearanceChanged)
    Q_PROPERTY(bool dark MEMBER dark_ NOTIFY appearanceChanged)
    Q_PROPERTY(bool increasedContrast MEMBER increasedContrast_ NOTIFY appearanceChanged)

public:
    explicit ShareParticlesView(QQuickItem* parent = nullptr);

Q_SIGNALS:
    void appearanceChanged();

protected:
    QSGNode* updatePaintNode(QSGNode* node, UpdatePaintNodeData* data) override;

private:
    double distance_ = 0;
    double speed_ = 0.042;
    QColor color_ = Qt::black;
    bool dark_ = false;
    bool increasedContrast_ = false;
};

} // namespace tavrin::share
