#pragma once

#include <QRectF>
#include <QSizeF>
#include <vector>

class QRandomGenerator;

namespace tavrin::share {

// One particle of the share sheet's field, as seeded.
struct ShareParticle {
    double phase = 0;       // horizontal start, a fraction of the wrap period
    double y = 0;           // a fraction of the height
    double speedFactor = 1; // multiplies the common distance
    double radius = 1;      // points; half the particle's height
    double intensity = 0;   // added to the base opacity
    double wavePhase = 0;   // radians
    double waveHeight = 0;  // points
};

// How the field looks in the window's appearance.
struct ShareParticleLook {
    bool dark = false;
    bool increasedContrast = false;
};

// One particle as drawn: an ellipse in `bounds`, filled with a horizontal gradient whose opacity is
// `edgeOpacity` at both ends and `peakOpacity` at `peakLocation` (0...1 across the bounds).
struct DrawnShareParticle {
    QRectF bounds;
    double edgeOpacity = 0;
    double peakOpacity = 0;
    double peakLocation = 0.5;
};

class ShareParticles {
public:
    static constexpr int kCount = 44;
    // The light appearance draws fewer: the field is fainter on white.
    static constexpr int kLightCount = 34;

    // 44 particles from `random`: every third spread over the whole height, the others clustered about
    // the middle.
    static std::vector<ShareParticle> seed(QRandomGenerator& random);
    // The process's one table, seeded from the system's generator when first asked for.
    static const std::vector<ShareParticle>& table();

    static double baseOpacity(ShareParticleLook look);
    static int drawnCount(ShareParticleLook look);

    // The particles of `table` to draw in a field of `size` points after the field has travelled
    // `distance` view widths and moves at `speed` view widths per second: they drift to the left, wrap
    // 12 points beyond either edge, ride a vertical wave and stretch into streaks as the speed rises.
    static std::vector<DrawnShareParticle> layout(const std::vector<ShareParticle>& table, double distance,
                                                  double speed, QSizeF size, ShareParticleLook look);
};

} // namespace tavrin::share
