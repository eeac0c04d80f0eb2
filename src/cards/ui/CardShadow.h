#pragma once

#include "cards/PreviewOverlay.h"

#include <QImage>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace tavrin::cards {

// The preview overlay's one shadow under all its cards: a small blurred mask made on each frame from the
// cards the overlay drew, stretched over the item on the GPU. It takes no touches.
class CardShadow : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* overlay READ overlay WRITE setOverlay NOTIFY overlayChanged)

public:
    explicit CardShadow(QQuickItem* parent = nullptr);

    QObject* overlay() const { return overlay_; }
    void setOverlay(QObject* overlay);
    // The mask of the last frame, for tests.
    const QImage& mask() const { return mask_; }

Q_SIGNALS:
    void overlayChanged();

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;

private:
    void redraw();

    QPointer<PreviewOverlay> overlay_;
    QMetaObject::Connection frames_;
    QImage mask_;
    bool maskChanged_ = false;
};

} // namespace tavrin::cards
