/*
 * Draws a file placeholder from two paths whose measures follow the item's width. The page has its
 * top-right corner cut off diagonally, and the fold fills the flap inside that same cut.
 */
#include "surface/ui/BlankFilePage.h"

#include <QPainter>
#include <algorithm>

namespace tavrin::surface {

namespace {

constexpr double kFoldShade = 0.88;

} // namespace

BlankFilePage::BlankFilePage(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
}

double BlankFilePage::cornerRadius(double width) {
    // Widths of 50 and 100 give 3 and 4: the cap takes over at about 67.
    return std::min(0.06 * width, 4.0);
}

QPainterPath BlankFilePage::page(QSizeF size) {
    const double w = size.width();
    const double h = size.height();
    const double c = cornerRadius(w);
    const double f = foldSize(w);
    QPainterPath path(QPointF(c, 0));
    path.lineTo(w - f, 0);
    path.lineTo(w, f);
    path.lineTo(w, h - c);
    path.quadTo(QPointF(w, h), QPointF(w - c, h));
    path.lineTo(c, h);
    path.quadTo(QPointF(0, h), QPointF(0, h - c));
    path.lineTo(0, c);
    path.quadTo(QPointF(0, 0), QPointF(c, 0));
    path.closeSubpath();
    return path;
}

QPainterPath BlankFilePage::fold(QSizeF size) {
    const double w = size.width();
    const double c = cornerRadius(w);
    const double f = foldSize(w);
    QPainterPath path(QPointF(w - f, 0));
    path.lineTo(w, f);
    path.lineTo(w - f + c, f);
    // Rounds the flap's inner corner at (w - f, f) by c, which stays below f.
    path.quadTo(QPointF(w - f, f), QPointF(w - f, f - c));
    path.closeSubpath();
    return path;
}

void BlankFilePage::paint(QPainter* painter) {
    painter->setRenderHint(QPainter::Antialiasing);
    const QSizeF area = size();
    painter->fillPath(page(area), Qt::white);
    // Painted last, since the flap lies within the page and white would cover it.
    painter->fillPath(fold(area), QColor::fromRgbF(float(kFoldShade), float(kFoldShade), float(kFoldShade)));
}

} // namespace tavrin::surface
