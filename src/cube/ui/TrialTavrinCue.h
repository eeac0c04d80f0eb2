#pragma once

#include "TrialHintView.h"

#include <QPointer>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace tavrin::cube {

// Draws a cue hint: its route with the arrow head and its lines in glyph outlines, at the frame its hint
// was last updated to. The hint's coordinates are the screen's: the item covers the screen, or only the
// part of it whose top left is `screenOrigin` (a smaller picture to paint and upload each frame). It
// takes no touches and is hidden from assistive technologies by its owner.
class TrialTavrinCue : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(tavrin::cube::TrialHintView* hint READ hint WRITE setHint NOTIFY hintChanged)
    // Where the item's top left lies on the screen; the screen's own top left by default.
    Q_PROPERTY(QPointF screenOrigin READ screenOrigin WRITE setScreenOrigin NOTIFY screenOriginChanged)

public:
    explicit TrialTavrinCue(QQuickItem* parent = nullptr);

    TrialHintView* hint() const { return hint_; }
    void setHint(TrialHintView* hint);
    QPointF screenOrigin() const { return screenOrigin_; }
    void setScreenOrigin(QPointF origin);

    void paint(QPainter* painter) override;

Q_SIGNALS:
    void hintChanged();
    void screenOriginChanged();

private:
    QPointer<TrialHintView> hint_;
    QPointF screenOrigin_;
    QMetaObject::Connection redraw_;
};

} // namespace tavrin::cube
