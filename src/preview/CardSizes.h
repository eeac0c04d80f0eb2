#pragma once

#include <QImage>
#include <QSizeF>

namespace tavrin::preview {

// The size of a photo card while it is dragged, for a photo of `size` in an area of `bounds`: as large as
// fits 0.7 of the area's shorter side, 0.39 of its height and 0.51 of its width, never under 1 point wide.
QSizeF photoCardDragSize(QSizeF size, QSizeF bounds);

// The size of a file card while it is dragged: its picture's longer side 0.45 of the area's width (1 to
// 164 points), or an upright page shape without a picture. Only the width of `bounds` counts.
QSizeF fileCardDragSize(const QImage& image, QSizeF bounds);

// The corner radius of a lifted photo card of `size`.
double liftedCardRadius(QSizeF size);

} // namespace tavrin::preview
