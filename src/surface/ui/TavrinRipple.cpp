/*
 * Carries the light of a composed frame to the tiles that refract it. The surface packs a frame
 * with rippleOf() and publishes it to a TavrinRippleState, which signals only on a difference.
 * Each TavrinRefraction forwards that signal and works out its shader arguments from the current
 * ripple when they are read, so it caches none of them. Without a state it reads a default ripple,
 * which is unlit.
 */
#include "surface/ui/TavrinRipple.h"

#include "surface/ui/FollowedObject.h"

namespace tavrin::surface {

namespace {

// Tiles further from the lit edge than this share of the surface are left alone.
constexpr double kReachShare = 0.64;
constexpr float kVisibleStrength = 0.001f;

} // namespace

PhoneTavrinRipple rippleOf(const QRectF& bounds, float pull, const EffectFrame& frame, bool bottom, bool reduceMotion) {
    // The values follow the field order of PhoneTavrinRipple. Zero strength under reduced motion
    // makes isLit() false, which turns refraction off for each tile.
    return {bounds, pull, reduceMotion ? 0.0f : frame.geometry.w, frame.pulsePhase, frame.gradient, bottom, frame.motion.x};
}

bool isLit(const PhoneTavrinRipple& ripple) {
    return ripple.strength > kVisibleStrength;
}

bool refracts(const PhoneTavrinRipple& ripple, const QRectF& tile) {
    if (!isLit(ripple)) {
        return false;
    }
    const QRectF& bounds = ripple.bounds;
    if (ripple.bottom) {
        // Distance runs between the two bottom edges here, and between the two left edges below.
        // On a surface 400 wide the limit is 1 + 0.64 * 400 = 257, so a tile starting 256 from the
        // left edge refracts and one at 257 does not.
        return bounds.bottom() - tile.bottom() < 1 + kReachShare * bounds.height();
    }
    return tile.left() - bounds.left() < 1 + kReachShare * bounds.width();
}

bool TavrinRippleState::lit() const {
    return isLit(ripple_);
}

void TavrinRippleState::publish(const PhoneTavrinRipple& ripple) {
    if (ripple == ripple_) {
        return;
    }
    // Read before the assignment, as lit() looks at the stored ripple. Both signals go out after
    // it, so their listeners see the new value.
    const bool wasLit = lit();
    ripple_ = ripple;
    Q_EMIT changed();
    if (lit() != wasLit) {
        Q_EMIT litChanged();
    }
}

void TavrinRefraction::setState(TavrinRippleState* state) {
    const bool followed = followObject(*this, state_, state, [this](TavrinRippleState& next) {
        connect(&next, &TavrinRippleState::changed, this, &TavrinRefraction::changed);
    });
    if (!followed) {
        return;
    }
    Q_EMIT changed();
}

void TavrinRefraction::setTileFrame(const QRectF& frame) {
    if (frame != tileFrame_) {
        tileFrame_ = frame;
        Q_EMIT changed();
    }
}

void TavrinRefraction::setHasTransparentMargin(bool margin) {
    if (margin != transparentMargin_) {
        transparentMargin_ = margin;
        Q_EMIT transparentMarginChanged();
    }
}

bool TavrinRefraction::enabled() const {
    return refracts(ripple(), tileFrame_);
}

QRectF TavrinRefraction::layerRect() const {
    const QSizeF pad = kRipplePadding;
    // A 100 by 50 tile gives x -26, y -18, width 152 and height 86: the padding is added on both
    // sides.
    return QRectF(QPointF(0, 0), tileFrame_.size()).adjusted(-pad.width(), -pad.height(), pad.width(), pad.height());
}

QVector4D TavrinRefraction::layerBounds() const {
    const QRectF rect = layerRect();
    return QVector4D(float(rect.x()), float(rect.y()), float(rect.width()), float(rect.height()));
}

QVector4D TavrinRefraction::placement() const {
    const QRectF bounds = ripple().bounds;
    // The tile's offset within the surface, then the surface's size. A tile at global x 120 on a
    // surface starting at 100 gives 20.
    return QVector4D(float(tileFrame_.left() - bounds.left()), float(tileFrame_.top() - bounds.top()),
                     float(bounds.width()), float(bounds.height()));
}

QVector4D TavrinRefraction::prism() const {
    const Float4 p = ripple().prism;
    return QVector4D(p.x, p.y, p.z, p.w);
}

} // namespace tavrin::surface
