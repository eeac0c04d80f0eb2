/*
 * Shows the glyph for two link statuses in one colour. The setters store a value and signal only
 * real changes; the constructor ties the status and colour signals to update(), which asks for a
 * repaint. paint() then has the frame drawn into a transparent mask, colours the mask and copies
 * it to the item.
 */
#include "StatusGlyphView.h"

#include <QImage>
#include <QPainter>
#include <QQuickWindow>

namespace tavrin::app {

namespace {
constexpr double kVerticalPadding = 1.5;

link::Status statusFrom(int value) {
    // Numbers outside the enum become Unpaired, so the cast cannot yield an undefined status. This
    // needs Unpaired to stay the lowest value and Connected the highest.
    return value >= int(link::Status::Unpaired) && value <= int(link::Status::Connected) ? link::Status(value)
                                                                                          : link::Status::Unpaired;
}
} // namespace

StatusGlyphView::StatusGlyphView(QQuickItem* parent) : QQuickPaintedItem(parent) {
    // `color` is a MEMBER property without a setter, so its signal is the only cue to repaint.
    connect(this, &StatusGlyphView::appearanceChanged, this, [this] { update(); });
    connect(this, &StatusGlyphView::statusChanged, this, [this] { update(); });
}

void StatusGlyphView::setMacStatus(int status) {
    if (statusFrom(status) != mac_) {
        mac_ = statusFrom(status);
        Q_EMIT statusChanged();
    }
}

void StatusGlyphView::setPhoneStatus(int status) {
    if (statusFrom(status) != phone_) {
        phone_ = statusFrom(status);
        Q_EMIT statusChanged();
    }
}

void StatusGlyphView::setOrbitPhase(double phase) {
    if (phase != orbitPhase_) {
        orbitPhase_ = phase;
        Q_EMIT orbitPhaseChanged();
        if (searching()) { // only the orbit moves with its phase
            update();
        }
    }
}

void StatusGlyphView::paint(QPainter* painter) {
    // The mask is sized in device pixels to stay sharp; an item outside a window counts as ratio
    // 1.
    const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    QImage mask((size() * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    mask.setDevicePixelRatio(ratio);
    mask.fill(Qt::transparent);
    QPainter maskPainter(&mask);
    // The artwork is a mask as well: its colour does not matter, only where it covers.
    const auto artwork = [this](QPainter& target, const QRectF& rect) { artwork_.paint(target, rect); };
    glyph::draw(ConnectionGlyph::frameAt(mac_, phone_, orbitPhase_), maskPainter, size(), kVerticalPadding, artwork);
    // The glyph is a mask: what it covers takes the colour.
    maskPainter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    // SourceIn scales the colour by the mask's coverage, so smooth edges stay smooth and empty
    // parts stay transparent.
    maskPainter.fillRect(QRectF(QPointF(0, 0), size()), color_);
    maskPainter.end();
    painter->drawImage(QRectF(QPointF(0, 0), size()), mask);
}

} // namespace tavrin::app
