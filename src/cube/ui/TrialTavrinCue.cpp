/*
 * Paints a hint's current drawing into a Qt Quick item. A change of the hint only schedules a
 * repaint, and painting then reads the hint's drawing, colour and opacity as they are at that
 * moment. Several changes before one frame therefore cost one painting.
 */
#include "TrialTavrinCue.h"

#include <QPainter>
#include <numbers>

namespace tavrin::cube {

TrialTavrinCue::TrialTavrinCue(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    setAcceptedMouseButtons(Qt::NoButton);
}

void TrialTavrinCue::setHint(TrialHintView* hint) {
    if (hint_ == hint) {
        return;
    }
    // Without this the previous hint would go on repainting the item. Before the first hint the
    // connection is empty and this does nothing.
    QObject::disconnect(redraw_);
    hint_ = hint;
    if (hint) {
        redraw_ = connect(hint, &TrialHintView::changed, this, [this] { update(); });
    }
    update();
    Q_EMIT hintChanged();
}

void TrialTavrinCue::setScreenOrigin(QPointF origin) {
    if (screenOrigin_ == origin) {
        return;
    }
    screenOrigin_ = origin;
    update();
    Q_EMIT screenOriginChanged();
}

void TrialTavrinCue::paint(QPainter* painter) {
    if (!hint_ || !hint_->shown()) {
        return;
    }
    const CueDrawing& drawing = hint_->drawing();
    const QColor color = hint_->color();
    painter->setRenderHint(QPainter::Antialiasing);
    // Maps screen coordinates to the item's own: with an origin of x 300, a hint point at 310 is
    // painted at 10.
    painter->translate(-screenOrigin_);
    painter->setOpacity(hint_->opacity());
    QPen pen(color, drawing.strokeWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    pen.setMiterLimit(10);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    painter->drawPath(drawing.stroke);
    painter->setPen(Qt::NoPen);
    painter->setBrush(color);
    for (const PlacedGlyph& glyph : drawing.glyphs) {
        // Each glyph's transform starts from the screen's again; without the restore they would
        // add up.
        painter->save();
        painter->translate(glyph.position);
        painter->rotate(glyph.rotation * 180 / std::numbers::pi);
        painter->scale(glyph.horizontalScale, glyph.verticalScale);
        painter->drawPath(*glyph.outline);
        painter->restore();
    }
}

} // namespace tavrin::cube
