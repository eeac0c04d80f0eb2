#pragma once

#include <QMarginsF>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

namespace tavrin::clipboardtab {

// The Clipboard board's geometry: the board's frame in global coordinates, the workspace's safe-area
// insets and the measured height of the paste footer. Points returned are board coordinates (relative
// to the frame's origin). Pure values.
struct BoardStage {
    QRectF bounds;
    QMarginsF safeArea; // left = leading, right = trailing
    double footerHeight = 44;

    bool operator==(const BoardStage&) const = default;

    double boardWidth() const { return bounds.width(); }
    double boardHeight() const { return bounds.height(); }
    QPointF centre() const { return {bounds.width() / 2, bounds.height() / 2}; }

    // The card width quantity: 0.67 of the board's width or 1.1 of its height between the larger
    // vertical inset, whichever is smaller, within 96...270.
    double width() const;
    // The side of a card: never above `width()`, and never below 60 unless `width()` is.
    double cardHeight() const;
    // A card without a picture: portrait, cardHeight() / 1.35 wide.
    QSizeF textCardSize() const;
    double textCardRadius() const;
    // Where media cards are kept, inside the safe area and above the footer.
    QRectF contentRect() const;
    // A media card of aspect (width / height) with the text card's area, limited by the content rect.
    QSizeF mediaSize(double aspect) const;
    // Where a card of `size` rests in the side tavrin at the left edge: at most 92 points show, and it is
    // raised above the middle.
    QPointF edge(QSizeF size) const;
    // Where a card rests: at the edge or at the board's centre; a card with a picture keeps its vertical
    // centre inside the content rect (and away from the edge, its horizontal centre at the rect's).
    QPointF position(QSizeF size, bool hasPicture, bool atEdge) const;
};

} // namespace tavrin::clipboardtab
