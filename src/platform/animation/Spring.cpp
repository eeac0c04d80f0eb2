#include "Spring.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tavrin::animation {

namespace {

// x(t) = e^(-a t) (x0 cos(wd t) + b sin(wd t)), for damping fractions below 1.
struct Oscillating {
    double a;
    double wd;
    double b;
};

// x(t) = c1 e^(r1 t) + c2 e^(r2 t), r1 the slower mode, for damping fractions above 1.
struct TwoModes {
    double r1;
    double r2;
    double c1;
    double c2;
};

Oscillating oscillating(double w, double zeta, double x0, double v0) {
    const double a = zeta * w;
    const double wd = w * std::sqrt(1 - zeta * zeta);
    return {a, wd, (v0 + a * x0) / wd};
}

TwoModes twoModes(double w, double zeta, double x0, double v0) {
    const double root = w * std::sqrt(zeta * zeta - 1);
    const double r1 = -zeta * w + root;
    const double r2 = -zeta * w - root;
    const double c2 = (v0 - r1 * x0) / (r2 - r1);
    return {r1, r2, x0 - c2, c2};
}

} // namespace

Spring::Spring(double response, double dampingFraction)
    : response_(response), dampingFraction_(dampingFraction), omega_(2 * std::numbers::pi / response) {}

MotionSample Spring::displacementAt(double x0, double v0, double t) const {
    const double w = omega_;
    if (dampingFraction_ < 1) {
        const auto [a, wd, b] = oscillating(w, dampingFraction_, x0, v0);
        const double decay = std::exp(-a * t);
        const double c = std::cos(wd * t);
        const double s = std::sin(wd * t);
        return {decay * (x0 * c + b * s), decay * (v0 * c - (a * b + x0 * wd) * s)};
    }
    if (dampingFraction_ == 1) {
        const double k = v0 + w * x0;
        const double decay = std::exp(-w * t);
        return {(x0 + k * t) * decay, (v0 - w * k * t) * decay};
    }
    const auto [r1, r2, c1, c2] = twoModes(w, dampingFraction_, x0, v0);
    const double e1 = std::exp(r1 * t);
    const double e2 = std::exp(r2 * t);
    return {c1 * e1 + c2 * e2, c1 * r1 * e1 + c2 * r2 * e2};
}

double Spring::settlingTime(double x0, double v0, double tolerance) const {
    const double w = omega_;
    // Each branch bounds |displacement| by an envelope that only decreases past the returned time.
    if (dampingFraction_ < 1) {
        const auto [a, wd, b] = oscillating(w, dampingFraction_, x0, v0);
        const double amplitude = std::hypot(x0, b);
        return amplitude <= tolerance ? 0.0 : std::log(amplitude / tolerance) / a;
    }
    if (dampingFraction_ > 1) {
        const auto [r1, r2, c1, c2] = twoModes(w, dampingFraction_, x0, v0);
        const double amplitude = std::abs(c1) + std::abs(c2);
        return amplitude <= tolerance ? 0.0 : std::log(amplitude / tolerance) / -r1;
    }
    // Critical damping: (p + q t) e^(-w t) falls for good after its peak; bisect from there.
    const double p = std::abs(x0);
    const double q = std::abs(v0 + w * x0);
    auto envelope = [&](double t) { return (p + q * t) * std::exp(-w * t); };
    double low = q > 0 ? std::max(0.0, 1 / w - p / q) : 0.0;
    if (envelope(low) <= tolerance) {
        return low;
    }
    double high = low + 1 / w;
    while (envelope(high) > tolerance) {
        high += high - low;
    }
    for (int step = 0; step < 64; ++step) {
        const double middle = (low + high) / 2;
        (envelope(middle) > tolerance ? low : high) = middle;
    }
    return high;
}

} // namespace tavrin::animation
