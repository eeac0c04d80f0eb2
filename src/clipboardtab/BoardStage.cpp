/*
 * Works out the sizes and resting places of the board's cards from its frame, insets and footer
 * height. Most of it builds on cardHeight(): the text card, its corner radius and the area of a
 * media card come from that one side, which width() caps. position() then combines edge() or the
 * centre with contentRect(). Nothing is stored, so a changed stage needs no refresh.
 */
#include "BoardStage.h"

#include <algorithm>
#include <cmath>

namespace tavrin::clipboardtab {

double BoardStage::width() const {
    const double byWidth = 0.67 * boardWidth();
    const double byHeight = 1.1 * (boardHeight() - 2 * std::max(safeArea.top(), safeArea.bottom()));
    return std::clamp(std::min(byWidth, byHeight), 96.0, 270.0);
}

double BoardStage::cardHeight() const {
    // The larger inset is counted twice because the card is centred: what one end needs has to be
    // free at the other end too.
    const double free = boardHeight() - 2 * std::max(safeArea.top(), safeArea.bottom() + 44 + 10);
    return std::min(width(), std::max(free / 1.1, 60.0));
}

QSizeF BoardStage::textCardSize() const {
    const double side = cardHeight();
    return {side / 1.35, side};
}

double BoardStage::textCardRadius() const {
    return 0.29 * (cardHeight() / 1.35);
}

QRectF BoardStage::contentRect() const {
    const double top = safeArea.top() + 12;
    return {safeArea.left() + 12, top, std::max(boardWidth() - safeArea.left() - safeArea.right() - 24, 0.0),
            std::max(boardHeight() - safeArea.bottom() - footerHeight - 12 - top, 0.0)};
}

// Width squared over aspect gives side * side / 1.35, the text card's area. With side 200 and
// aspect 2 that is about 243 by 122. The last bound keeps the height inside the rect. `aspect`
// must be above zero.
QSizeF BoardStage::mediaSize(double aspect) const {
    const QRectF rect = contentRect();
    const double side = cardHeight();
    const double width =
        std::min({rect.width(), std::sqrt(aspect * side * side / 1.35), aspect * rect.height()});
    return {width, width / aspect};
}

QPointF BoardStage::edge(QSizeF size) const {
    const double h = boardHeight();
    const double room = h / 2 - safeArea.top() - 0.6 * size.height();
    const double lift = std::max(0.0, std::min({0.16 * h, 126.0, room}));
    // A card 200 wide shows 74 points, so its centre lies at x = -26; one 300 wide is held to 92;
    // one narrower than 44 shows whole.
    const double visible = size.width() < 44 ? size.width() : std::min(std::max(0.37 * size.width(), 44.0), 92.0);
    return {visible - size.width() / 2, h / 2 - lift};
}

QPointF BoardStage::position(QSizeF size, bool hasPicture, bool atEdge) const {
    const QPointF base = atEdge ? edge(size) : centre();
    if (!hasPicture) {
        return base;
    }
    const QRectF rect = contentRect();
    // For a card taller than the rect the outer max wins, so its top stays at the rect's top and
    // the excess runs out below.
    const double y = std::max(rect.top() + size.height() / 2, std::min(rect.bottom() - size.height() / 2, base.y()));
    return {atEdge ? base.x() : rect.center().x(), y};
}

} // namespace tavrin::clipboardtab
