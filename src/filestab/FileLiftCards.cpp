/*
 * Serves the lifted cards to a view as list rows, replacing the whole set at once and answering
 * each role from the card at that row.
 */
#include "FileLiftCards.h"

namespace tavrin::filestab {

void FileLiftCards::show(std::vector<FileLiftCard> cards) {
    // Empty over empty skips the reset, so repeated calls without cards leave the views alone.
    if (cards.empty() && cards_.empty()) {
        return;
    }
    beginResetModel();
    cards_ = std::move(cards);
    endResetModel();
}

// The list is flat: a valid parent is itself a card, with no rows beneath it.
int FileLiftCards::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(cards_.size()); }

QVariant FileLiftCards::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    const FileLiftCard& card = cards_[std::size_t(index.row())];
    switch (role) {
    case XRole:
        return card.rect.x();
    case YRole:
        return card.rect.y();
    case WidthRole:
        return card.rect.width();
    case HeightRole:
        return card.rect.height();
    case AngleRole:
        return card.angle;
    case OpacityRole:
        return card.opacity;
    case ImageRole:
        return card.image;
    case SymbolRole:
        return card.symbol;
    case HeldRole:
        return card.held;
    default:
        return {};
    }
}

// Delegates bind by these names, so a rename here must be made there too.
QHash<int, QByteArray> FileLiftCards::roleNames() const {
    return {{XRole, "cardX"},           {YRole, "cardY"},       {WidthRole, "cardWidth"},
            {HeightRole, "cardHeight"}, {AngleRole, "cardAngle"}, {OpacityRole, "cardOpacity"},
            {ImageRole, "picture"},     {SymbolRole, "typeSymbol"}, {HeldRole, "cardHeld"}};
}

} // namespace tavrin::filestab
