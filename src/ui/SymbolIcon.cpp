/*
 * Renders the named symbol in device pixels and draws it into the item's logical rectangle; a
 * change of name or colour schedules a repaint.
 */
#include "SymbolIcon.h"

#include "platform/symbols/SystemSymbols.h"

#include <QPainter>
#include <QQuickWindow>

namespace tavrin::ui {

SymbolIcon::SymbolIcon(QQuickItem* parent) : QQuickPaintedItem(parent) {
    connect(this, &SymbolIcon::appearanceChanged, this, [this] { update(); });
}

void SymbolIcon::paint(QPainter* painter) {
    if (name_.isEmpty() || width() <= 0 || height() <= 0) {
        return;
    }
    const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    // At ratio 2, a 16 by 16 item asks for 32 by 32 pixels.
    const QImage image = symbols::renderSymbol(name_, (size() * ratio).toSize(), color_);
    painter->drawImage(QRectF(QPointF(0, 0), size()), image);
}

} // namespace tavrin::ui
