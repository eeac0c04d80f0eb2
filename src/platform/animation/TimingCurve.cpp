#include "TimingCurve.h"

#include <algorithm>
#include <cmath>

namespace tavrin::animation {

namespace {

// One coordinate of the Bézier with end points 0 and 1, and its derivative, at parameter s.
double bezier(double c1, double c2, double s) {
    const double r = 1 - s;
    return 3 * r * r * s * c1 + 3 * r * s * s * c2 + s * s * s;
}

double bezierDerivative(double c1, double c2, double s) {
    const double r = 1 - s;
    return 3 * r * r * c1 + 6 * r * s * (c2 - c1) + 3 * s * s * (1 - c2);
}

} // namespace

double TimingCurve::parameterFor(double fraction) const {
    // x(s) rises monotonically on 0...1 when both control x lie in 0...1: Newton steps where the slope
    // is usable, bisection keeps the bracket.
    double low = 0;
    double high = 1;
    double s = fraction;
    for (int step = 0; step < 64; ++step) {
        const double error = bezier(x1_, x2_, s) - fraction;
        if (std::abs(error) < 1e-14) {
            return s;
        }
        (error > 0 ? high : low) = s;
        const double derivative = bezierDerivative(x1_, x2_, s);
        const double next = derivative > 1e-9 ? s - error / derivative : low - 1;
        s = next > low && next < high ? next : (low + high) / 2;
    }
    return s;
}

double TimingCurve::progress(double fraction) const {
    fraction = std::clamp(fraction, 0.0, 1.0);
    if (fraction == 0 || fraction == 1 || isIdentity()) {
        return fraction;
    }
    return bezier(y1_, y2_, parameterFor(fraction));
}

double TimingCurve::slope(double fraction) const {
    if (isIdentity()) {
        return 1;
    }
    double s = parameterFor(std::clamp(fraction, 0.0, 1.0));
    if (bezierDerivative(x1_, x2_, s) < 1e-9) {
        // Where x stands still (a control point on the end's x), dy/dx is its limit just inside the end.
        s = std::clamp(s, 1e-6, 1 - 1e-6);
    }
    return bezierDerivative(y1_, y2_, s) / bezierDerivative(x1_, x2_, s);
}

} // namespace tavrin::animation
