#pragma once

#include <QSizeF>

namespace tavrin::clipboardtab {

// The mask a freshly pasted card comes into view through: a rounded rectangle centred on the card with
// a soft (blurred) edge. Over the first 72 % of the reveal it grows from a 2 x 2 point to the card's
// own size and corners while its blur rises from 1 to 11 points; over the rest it keeps growing by up
// to `bleed` on every side, so the soft edge moves off the card and the card ends fully visible.
struct PasteMask {
    static constexpr double kGrowth = 0.72;
    // How far the soft edge may reach beyond a card of the board.
    static constexpr double kBoardBleed = 87;

    QSizeF size;         // the rectangle, centred on the card
    double cornerRadius; // continuous corners
    double blur;         // the soft edge's blur radius

    // The mask at `progress` (0...1) of the reveal of a card of `card` points with corners of `radius`.
    static PasteMask at(double progress, QSizeF card, double radius, double bleed);

    bool operator==(const PasteMask&) const = default;
};

// The opacity of the card a reveal retires: whole until 72 % of the reveal, then fading out to none.
double pasteRetirementOpacity(double progress);

} // namespace tavrin::clipboardtab
