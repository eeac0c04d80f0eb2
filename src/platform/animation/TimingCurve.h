#pragma once

namespace tavrin::animation {

// A timing curve: a cubic Bézier from (0, 0) to (1, 1) with two control points, mapping the fraction of
// the duration gone (x) to the fraction of the change done (y). The control points' x lie in 0...1; their
// y may leave it, for curves that overshoot.
class TimingCurve {
public:
    constexpr TimingCurve(double x1, double y1, double x2, double y2) : x1_(x1), y1_(y1), x2_(x2), y2_(y2) {}

    static constexpr TimingCurve linear() { return {0, 0, 1, 1}; }
    static constexpr TimingCurve easeIn() { return {0.42, 0, 1, 1}; }
    static constexpr TimingCurve easeOut() { return {0, 0, 0.58, 1}; }
    static constexpr TimingCurve easeInOut() { return {0.42, 0, 0.58, 1}; }

    // Progress at `fraction` of the duration (clamped to 0...1).
    double progress(double fraction) const;
    // d progress / d fraction at `fraction`.
    double slope(double fraction) const;

    friend constexpr bool operator==(const TimingCurve&, const TimingCurve&) = default;

private:
    // Control points on the diagonal make y = x exactly: a linear ramp, computed without rounding.
    constexpr bool isIdentity() const { return x1_ == y1_ && x2_ == y2_; }
    // The curve parameter s whose x is `fraction`.
    double parameterFor(double fraction) const;

    double x1_;
    double y1_;
    double x2_;
    double y2_;
};

} // namespace tavrin::animation
