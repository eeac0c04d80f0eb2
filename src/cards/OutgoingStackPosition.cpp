/*
 * Blends two card layouts for the overlay's outgoing stack.
 */
#include "OutgoingStackPosition.h"

namespace tavrin::cards {

link::TavrinFilePreview::Layout OutgoingStackPosition::mix(const link::TavrinFilePreview::Layout& a,
                                                           const link::TavrinFilePreview::Layout& b,
                                                           double fraction) {
    // Normalizing first makes x and y the least corner: x 10 with width -4 becomes x 6 with width
    // 4. The angle is blended as a plain number, so 350 to 10 passes through 180.
    const QRectF from = a.rect.normalized();
    const QRectF to = b.rect.normalized();
    const auto between = [fraction](double x, double y) { return x + (y - x) * fraction; };
    return {QRectF(between(from.x(), to.x()), between(from.y(), to.y()), between(from.width(), to.width()),
                   between(from.height(), to.height())),
            between(a.angle, b.angle)};
}

} // namespace tavrin::cards
