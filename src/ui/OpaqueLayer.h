#pragma once

#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace tavrin::ui {

// Draws an opaque item layer's texture, unblended, as the layer's effect:
//
//     layer.enabled: true
//     layer.effect: OpaqueLayer {}
//
// It shows the same pixels as a plain effect without blending, cheaper: under OpenGL it draws a copy
// of the layer's texture, made again each time the layer is, in the pixel order of the window's own
// framebuffer. The software rasterizer draws such a texture at about half the cost of the layer's own,
// which is in another order: for a layer that covers the window, that is most of a frame. The layer must
// be opaque: what it leaves transparent is drawn as its colour, over nothing.
class OpaqueLayer : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    // The layer's texture provider: the item layer sets it.
    Q_PROPERTY(QQuickItem* source READ source WRITE setSource NOTIFY sourceChanged)

public:
    explicit OpaqueLayer(QQuickItem* parent = nullptr);

    QQuickItem* source() const;
    void setSource(QQuickItem* source);

Q_SIGNALS:
    void sourceChanged();

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;

private:
    QPointer<QQuickItem> source_;
};

} // namespace tavrin::ui
