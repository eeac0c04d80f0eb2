#pragma once

#include <QPainterPath>
#include <QRectF>

namespace tavrin::clipboardtab {

// The ruled paper behind the Clipboard board: a line every 48 / 5 points or so across and down, every
// fifth one major. Lines near the sides bend their ends toward the middle along the rounded display
// corners, and on the 393 × 852 screen at scale 3 with a 59 point top inset they bend around the
// camera island. `major` chooses the major lines instead of the minor ones; minor lines sit on pixel
// centres. Empty for a rect narrower or lower than 24 points. Pure geometry.
QPainterPath clipboardGrid(const QRectF& rect, bool major, double displayScale, double screenTopInset);

} // namespace tavrin::clipboardtab
