#pragma once

#include <QImage>
#include <QPointF>
#include <QSizeF>
#include <vector>

namespace tavrin::cards {

// One card's outline as the shadow sees it, in the overlay's layout space.
struct ShadowShape {
    QPointF center;
    QSizeF size;
    double rotation = 0; // degrees
    double cornerRadius = 0;
    double opacity = 1;
};

// The overlay's one drop shadow: every card's outline drawn into one small mask, blurred as one layer
// (about 40 points), black at 0.36 of `strength`, 7 points lower than the cards. The mask is `scale`
// of the overlay's size (a pixel per 1/scale points); it is drawn stretched over the overlay.
class OverlayShadow {
public:
    static constexpr double kOpacity = 0.36;
    static constexpr double kBlur = 40;
    static constexpr double kDrop = 7;
    static constexpr double kMaskScale = 1.0 / 8;

    static QImage mask(const std::vector<ShadowShape>& shapes, QSizeF bounds, double strength,
                       double scale = kMaskScale);
};

} // namespace tavrin::cards
