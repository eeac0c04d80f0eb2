#pragma once

#include "surface/EffectFrame.h"

#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QVector4D>
#include <QtQml/qqmlregistration.h>

namespace tavrin::surface {

// The light of the left-edge surface as its tiles see it, to refract them. The default (no light, or
// a surface on the right edge) refracts nothing.
struct PhoneTavrinRipple {
    QRectF bounds; // the surface in global coordinates
    float pull = 0;
    float strength = 0; // the light's intensity; 0 under reduced motion
    float phase = 0;
    Float4 prism;
    bool bottom = false;
    float elapsed = 0; // the streak clock

    // Lane by lane: a NaN lane makes two ripples unequal.
    bool operator==(const PhoneTavrinRipple& other) const {
        return bounds == other.bounds && pull == other.pull && strength == other.strength && phase == other.phase &&
               prism == other.prism && bottom == other.bottom && elapsed == other.elapsed;
    }
};

// The ripple of a frame the surface just composed.
PhoneTavrinRipple rippleOf(const QRectF& bounds, float pull, const EffectFrame& frame, bool bottom, bool reduceMotion);

// Whether the light shows at all.
bool isLit(const PhoneTavrinRipple& ripple);

// Whether a tile (global coordinates) is refracted: the light shows and the tile is within reach of
// the lit edge.
bool refracts(const PhoneTavrinRipple& ripple, const QRectF& tile);

// How far the ripple shader may sample from the pixel it draws, in points: the layer's padding.
inline constexpr QSizeF kRipplePadding(26, 18);

// The ripple published by a surface for the tiles it contains.
class TavrinRippleState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("published by the surface")
    // The light shows (strength above 0.001): only then may a tile be refracted. It changes only when
    // the light comes or goes, so content that waits for it costs nothing while the edge is dark.
    Q_PROPERTY(bool lit READ lit NOTIFY litChanged)

public:
    using QObject::QObject;

    const PhoneTavrinRipple& ripple() const { return ripple_; }
    bool lit() const;
    // Tiles update only when the value changes.
    void publish(const PhoneTavrinRipple& ripple);

Q_SIGNALS:
    void changed();
    void litChanged();

private:
    PhoneTavrinRipple ripple_;
};

// One tile's refraction: whether its effect is on and the shader's arguments. TavrinRefracted draws
// its content through it.
class TavrinRefraction : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(tavrin::surface::TavrinRippleState* state READ state WRITE setState NOTIFY changed)
    Q_PROPERTY(QRectF tileFrame READ tileFrame WRITE setTileFrame NOTIFY changed)
    // Its own signal: a margin bound to `bottom` (a cell kept clear under the bottom light) must not tell
    // `bottom` again that it changed, which Qt takes for a binding loop.
    Q_PROPERTY(bool hasTransparentMargin READ hasTransparentMargin WRITE setHasTransparentMargin NOTIFY
                   transparentMarginChanged)
    Q_PROPERTY(bool enabled READ enabled NOTIFY changed)
    Q_PROPERTY(QRectF layerRect READ layerRect NOTIFY changed)
    Q_PROPERTY(QVector4D layerBounds READ layerBounds NOTIFY changed)
    Q_PROPERTY(QVector4D placement READ placement NOTIFY changed)
    Q_PROPERTY(double pull READ pull NOTIFY changed)
    Q_PROPERTY(double strength READ strength NOTIFY changed)
    Q_PROPERTY(double phase READ phase NOTIFY changed)
    Q_PROPERTY(QVector4D prism READ prism NOTIFY changed)
    Q_PROPERTY(double transparentMargin READ transparentMargin NOTIFY transparentMarginChanged)
    Q_PROPERTY(double bottom READ bottom NOTIFY changed)
    Q_PROPERTY(double elapsed READ elapsed NOTIFY changed)

public:
    using QObject::QObject;

    TavrinRippleState* state() const { return state_; }
    void setState(TavrinRippleState* state);
    QRectF tileFrame() const { return tileFrame_; }
    void setTileFrame(const QRectF& frame);
    bool hasTransparentMargin() const { return transparentMargin_; }
    void setHasTransparentMargin(bool margin);

    bool enabled() const;
    // The tile's rectangle in its own points, padded so the shader can sample beyond it.
    QRectF layerRect() const;
    QVector4D layerBounds() const;
    QVector4D placement() const;
    double pull() const { return ripple().pull; }
    double strength() const { return ripple().strength; }
    double phase() const { return ripple().phase; }
    QVector4D prism() const;
    double transparentMargin() const { return transparentMargin_ ? 1 : 0; }
    double bottom() const { return ripple().bottom ? 1 : 0; }
    double elapsed() const { return ripple().elapsed; }

Q_SIGNALS:
    void changed();
    void transparentMarginChanged();

private:
    PhoneTavrinRipple ripple() const { return state_ ? state_->ripple() : PhoneTavrinRipple{}; }

    QPointer<TavrinRippleState> state_;
    QRectF tileFrame_;
    bool transparentMargin_ = false;
};

} // namespace tavrin::surface
