/*
 * Judges a picture from a coarse grid of pixels instead of reading them all. Samples that are
 * nearly transparent count only towards the total; the others are searched for colour and for a
 * spread of tones.
 */
#include "DocumentArtwork.h"

#include <QColor>
#include <algorithm>
#include <cstdlib>

namespace tavrin::files {
namespace {

// A grid of this many samples per side is enough to tell blank from drawn.
constexpr int kSamplesPerSide = 48;
constexpr int kOpaqueAlpha = 16;
constexpr double kMinimumOpaqueShare = 0.02;
constexpr int kGreyChroma = 8;
constexpr int kFlatToneRange = 12;

} // namespace

bool isUsableDocumentArtwork(const QImage& image) {
    if (image.isNull()) {
        return false;
    }
    // A side of 480 gives step 10 and samples at 5, 15, up to 475. Below 48 the division gives 0,
    // and the minimum of 1 keeps the loops advancing.
    const int stepX = std::max(1, image.width() / kSamplesPerSide);
    const int stepY = std::max(1, image.height() / kSamplesPerSide);
    int samples = 0;
    int opaque = 0;
    bool coloured = false;
    int darkest = 255;
    int lightest = 0;
    for (int y = stepY / 2; y < image.height(); y += stepY) {
        for (int x = stepX / 2; x < image.width(); x += stepX) {
            ++samples;
            const QColor colour = image.pixelColor(x, y);
            if (colour.alpha() < kOpaqueAlpha) {
                continue;
            }
            ++opaque;
            const int red = colour.red();
            const int green = colour.green();
            const int blue = colour.blue();
            // All three pairs are compared because small differences add up: 100, 106, 112 differ
            // by 6 and 6, but by 12 overall.
            if (std::abs(red - green) > kGreyChroma || std::abs(green - blue) > kGreyChroma ||
                std::abs(red - blue) > kGreyChroma) {
                coloured = true;
            }
            const int tone = (red + green + blue) / 3;
            darkest = std::min(darkest, tone);
            lightest = std::max(lightest, tone);
        }
    }
    // With 2304 samples the limit is 46.08, so 47 opaque ones are needed.
    if (samples == 0 || opaque < samples * kMinimumOpaqueShare) {
        return false;
    }
    return coloured || lightest - darkest > kFlatToneRange;
}

} // namespace tavrin::files
