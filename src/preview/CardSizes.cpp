/*
 * Computes sizes for dragged photo and file cards and a corner radius, with lower limits that keep
 * degenerate input from dividing by zero.
 */
#include "CardSizes.h"

#include <algorithm>

namespace tavrin::preview {

QSizeF photoCardDragSize(QSizeF size, QSizeF bounds) {
    const double aspect = std::max(size.width() / std::max(size.height(), 1.0), 0.01);
    // The tightest of three limits wins. A 3:2 photo in a 400 by 800 area gets min(280, 468, 204)
    // = 204 points of width and so 136 of height.
    const double width = std::max(std::min({0.7 * std::min(bounds.width(), bounds.height()),
                                            0.39 * bounds.height() * aspect, 0.51 * bounds.width()}),
                                  1.0);
    return {width, width / aspect};
}

QSizeF fileCardDragSize(const QImage& image, QSizeF bounds) {
    const double side = std::clamp(0.45 * bounds.width(), 1.0, 164.0);
    if (!image.isNull() && image.width() > 0 && image.height() > 0) {
        const double scale = side / std::max(image.width(), image.height());
        return {image.width() * scale, image.height() * scale};
    }
    return {0.63 * side, 0.8 * side};
}

double liftedCardRadius(QSizeF size) { return std::min(0.24 * std::min(size.width(), size.height()), 26.0); }

} // namespace tavrin::preview
