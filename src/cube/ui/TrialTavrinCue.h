#pragma once

#include "TrialHintView.h"

#include <QPointer>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace tavrin::cube {

// Draws a cue hint: its route with the arrow head and its lines in glyph outlines, at the frame its hint
// was last updated to. Placed over the whole screen (the hint's coordinates are the screen's); it takes
// no touches and is hidden from assistive technologies by its owner.
class TrialTavrinCue : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(tavrin::cube::TrialHintView* hint READ hint WRITE setHint NOTIFY hintChanged)

public:
    explicit TrialTavrinCue(QQuickItem* parent = nullptr);

    TrialHintView* hint() const { return hint_; }
    void setHint(TrialHintView* hint);

    void paint(QPainter* painter) override;

Q_SIGNALS:
    void hintChanged();

private:
    QPointer<TrialHintView> hint_;
    QMetaObject::Connection redraw_;
};

} // namespace tavrin::cube
