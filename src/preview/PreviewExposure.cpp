/*
 * Brightens a picture in linear light and converts it between an extended-range form and an
 * ordinary 8-bit one. exposedImage() decodes sRGB to linear floats and applies the gain; boosted()
 * builds on it, moving the result to Display P3 half floats. standardRange() goes the other way,
 * and it expects the linear P3 values that boosted() writes, because it applies the matrix without
 * looking at the colour space tag.
 */
#include "PreviewExposure.h"

#include <QColorSpace>
#include <QFloat16>
#include <algorithm>
#include <array>
#include <cmath>

namespace tavrin::preview::exposure {

namespace {

using Matrix = std::array<std::array<float, 3>, 3>;

// Linear sRGB to linear Display P3 (both D65), and back.
constexpr Matrix kSrgbToP3{{{0.822462f, 0.177538f, 0.0f}, {0.033194f, 0.966806f, 0.0f}, {0.017083f, 0.072397f, 0.910520f}}};
// Each row sums to 1, as in the matrix above, so neutral greys and white pass through both
// conversions unchanged.
constexpr Matrix kP3ToSrgb{{{1.224940f, -0.224940f, 0.0f}, {-0.042057f, 1.042057f, 0.0f}, {-0.019638f, -0.078636f, 1.098274f}}};

float linearFromSrgb(float value) {
    return value <= 0.04045f ? value / 12.92f : std::pow((value + 0.055f) / 1.055f, 2.4f);
}

float srgbFromLinear(float value) {
    // The clip to white happens here. It also removes negative values, which P3 colours outside
    // the sRGB gamut produce, before they reach pow().
    value = std::clamp(value, 0.0f, 1.0f);
    return value <= 0.0031308f ? value * 12.92f : 1.055f * std::pow(value, 1.0f / 2.4f) - 0.055f;
}

std::array<float, 3> times(const Matrix& m, float r, float g, float b) {
    return {m[0][0] * r + m[0][1] * g + m[0][2] * b, m[1][0] * r + m[1][1] * g + m[1][2] * b,
            m[2][0] * r + m[2][1] * g + m[2][2] * b};
}

} // namespace

bool isHighDynamicRange(const QImage& image) {
    // Judged by the storage format alone; no pixel is read, so a float picture counts even if
    // nothing in it exceeds 1.
    switch (image.format()) {
    case QImage::Format_RGBX16FPx4:
    case QImage::Format_RGBA16FPx4:
    case QImage::Format_RGBA16FPx4_Premultiplied:
    case QImage::Format_RGBX32FPx4:
    case QImage::Format_RGBA32FPx4:
    case QImage::Format_RGBA32FPx4_Premultiplied:
        return true;
    default:
        return false;
    }
}

QImage exposedImage(const QImage& image, double ev) {
    if (image.isNull()) {
        return {};
    }
    QImage result = image.convertToFormat(QImage::Format_RGBA32FPx4);
    // One stop doubles the light: an ev of 0.5 gives a gain of about 1.414, so white ends up at
    // 1.414.
    const float gain = float(std::exp2(ev));
    for (int y = 0; y < result.height(); ++y) {
        auto* pixel = reinterpret_cast<float*>(result.scanLine(y));
        for (int x = 0; x < result.width(); ++x, pixel += 4) {
            // Only the three colour channels are scaled; the fourth is alpha and must keep its
            // value.
            for (int channel = 0; channel < 3; ++channel) {
                pixel[channel] = linearFromSrgb(pixel[channel]) * gain;
            }
        }
    }
    // Only tags the picture, since the loop has already made the values linear; converting here
    // would change them a second time.
    result.setColorSpace(QColorSpace(QColorSpace::Primaries::SRgb, QColorSpace::TransferFunction::Linear));
    return result;
}

std::optional<QImage> boosted(const QImage& image, double ev) {
    QImage exposed = exposedImage(image, ev);
    if (exposed.isNull()) {
        return std::nullopt;
    }
    QImage result(exposed.size(), QImage::Format_RGBA16FPx4);
    for (int y = 0; y < exposed.height(); ++y) {
        const auto* from = reinterpret_cast<const float*>(exposed.constScanLine(y));
        auto* to = reinterpret_cast<qfloat16*>(result.scanLine(y));
        for (int x = 0; x < exposed.width(); ++x, from += 4, to += 4) {
            // Not clamped, so values above 1 survive into the half floats.
            const auto p3 = times(kSrgbToP3, from[0], from[1], from[2]);
            to[0] = qfloat16(p3[0]);
            to[1] = qfloat16(p3[1]);
            to[2] = qfloat16(p3[2]);
            to[3] = qfloat16(from[3]);
        }
    }
    result.setColorSpace(QColorSpace(QColorSpace::Primaries::DciP3D65, QColorSpace::TransferFunction::Linear));
    return result;
}

QImage standardRange(const QImage& boosted) {
    const QImage wide = boosted.convertToFormat(QImage::Format_RGBA32FPx4);
    QImage result(wide.size(), QImage::Format_ARGB32);
    for (int y = 0; y < wide.height(); ++y) {
        const auto* from = reinterpret_cast<const float*>(wide.constScanLine(y));
        auto* to = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < wide.width(); ++x, from += 4) {
            const auto srgb = times(kP3ToSrgb, from[0], from[1], from[2]);
            // Encodes before rounding to 8 bits: linear 0.5 becomes about 0.735, so level 188.
            const auto level = [](float linear) { return int(std::lround(srgbFromLinear(linear) * 255)); };
            // Alpha is coverage, not light, so it is scaled directly without the sRGB curve.
            to[x] = qRgba(level(srgb[0]), level(srgb[1]), level(srgb[2]),
                          int(std::lround(std::clamp(from[3], 0.0f, 1.0f) * 255)));
        }
    }
    return result;
}

} // namespace tavrin::preview::exposure
