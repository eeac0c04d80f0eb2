/*
 * Paints the grid as an item whose look depends only on its size and five properties. Each setter
 * that really changes something emits `changed`, and the constructor ties that signal to a
 * repaint.
 */
#include "ClipboardGridLines.h"

#include "clipboardtab/ClipboardGrid.h"

#include <QPainter>
#include <QPainterPath>

namespace tavrin::clipboardtab {

ClipboardGridLines::ClipboardGridLines(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    connect(this, &ClipboardGridLines::changed, this, [this] { update(); });
    // A new size changes the number of lines and their spacing, yet does not pass through the
    // setters, so it needs its own connections.
    connect(this, &QQuickItem::widthChanged, this, [this] { update(); });
    connect(this, &QQuickItem::heightChanged, this, [this] { update(); });
}

void ClipboardGridLines::setMajor(bool major) {
    if (major_ != major) {
        major_ = major;
        Q_EMIT changed();
    }
}

void ClipboardGridLines::setDisplayScale(double scale) {
    if (displayScale_ != scale) {
        displayScale_ = scale;
        Q_EMIT changed();
    }
}

void ClipboardGridLines::setScreenTopInset(double inset) {
    if (screenTopInset_ != inset) {
        screenTopInset_ = inset;
        Q_EMIT changed();
    }
}

void ClipboardGridLines::setColor(const QColor& color) {
    if (color_ != color) {
        color_ = color;
        Q_EMIT changed();
    }
}

void ClipboardGridLines::setLineWidth(double width) {
    if (lineWidth_ != width) {
        lineWidth_ = width;
        Q_EMIT changed();
    }
}

void ClipboardGridLines::paint(QPainter* painter) {
    QPen pen(color_, lineWidth_);
    pen.setMiterLimit(10);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    // The path is rebuilt on every paint and nothing is cached, so it cannot lag behind the size
    // or the properties.
    painter->drawPath(clipboardGrid(boundingRect(), major_, displayScale_, screenTopInset_));
}

} // namespace tavrin::clipboardtab
