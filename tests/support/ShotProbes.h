#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <cstdlib>

namespace tavrin::test {

// Whether two colours' red, green and blue each differ by at most `tolerance`.
inline bool sameColourWithin(QColor a, QColor b, int tolerance) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// Pixels in the rectangle whose colour is within `tolerance` of `colour` in each channel.
inline int pixelsNear(const QImage& image, QRect rect, QColor colour, int tolerance) {
    int count = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) {
            count += sameColourWithin(image.pixelColor(x, y), colour, tolerance) ? 1 : 0;
        }
    }
    return count;
}

// Pixels in the rectangle of a screenshot whose lightness differs from the background's by more than
// a third: how much is drawn there.
inline int inkIn(const QImage& image, QRect rect, QColor background) {
    int ink = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) {
            ink += std::abs(image.pixelColor(x, y).lightness() - background.lightness()) > 85 ? 1 : 0;
        }
    }
    return ink;
}

} // namespace tavrin::test
