/*
 * Both functions split the reveal at kGrowth, so the old card starts fading exactly when the new
 * mask has reached card size.
 */
#include "PasteMask.h"

#include <algorithm>

namespace tavrin::clipboardtab {

PasteMask PasteMask::at(double progress, QSizeF card, double radius, double bleed) {
    const double growth = std::clamp(progress / kGrowth, 0.0, 1.0);
    const double spread = bleed * std::clamp((progress - kGrowth) / (1 - kGrowth), 0.0, 1.0);
    // The blur is full at progress 0.24, a third of the growth. At 0.36 a card 100 points wide has
    // a mask 98 * 0.5 + 2 = 51 wide.
    return PasteMask{QSizeF((card.width() - 2) * growth + 2 + 2 * spread, (card.height() - 2) * growth + 2 + 2 * spread),
                     (radius - 1) * growth + 1 + spread, std::min(3 * growth, 1.0) * 10 + 1};
}

double pasteRetirementOpacity(double progress) {
    if (progress < PasteMask::kGrowth) {
        return 1;
    }
    return 1 - std::min((progress - PasteMask::kGrowth) / (1 - PasteMask::kGrowth), 1.0);
}

} // namespace tavrin::clipboardtab
