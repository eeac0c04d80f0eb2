#pragma once

#include <QObject>
#include <QPointF>
#include <QtQml/qqmlregistration.h>
#include <cmath>
#include <optional>

namespace tavrin::touches {

// How held artwork floats: rotated about its centre by `tilt` degrees, then moved by `drift` points.
struct HeldArtworkPose {
    double tilt = 0;
    QPointF drift;
};

// The pose of artwork picked up at `startedAt`, `index` in its stack, at `time` (or standing still at
// `frozenAt` when given), all on one clock in seconds. The motion eases in over half a second; each stack
// position sways with its own phase, period and tilt. At rest without `startedAt` or any time.
HeldArtworkPose heldArtworkPose(std::optional<double> time, std::optional<double> startedAt, int index,
                                double amplitude, std::optional<double> frozenAt);

// The float of a held card, thumbnail or paste mask for QML, which applies it as
// `rotation: artwork.tilt` and `transform: Translate { x: artwork.drift.x; y: artwork.drift.y }`.
// Times that are NaN are absent. `time` is the screen's artwork clock.
class TavrinHeldArtwork : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal time READ time WRITE setTime NOTIFY inputsChanged)
    Q_PROPERTY(qreal startedAt READ startedAt WRITE setStartedAt NOTIFY inputsChanged)
    Q_PROPERTY(int index READ index WRITE setIndex NOTIFY inputsChanged)
    Q_PROPERTY(qreal amplitude READ amplitude WRITE setAmplitude NOTIFY inputsChanged)
    Q_PROPERTY(qreal frozenAt READ frozenAt WRITE setFrozenAt NOTIFY inputsChanged)
    Q_PROPERTY(qreal tilt READ tilt NOTIFY poseChanged)
    Q_PROPERTY(QPointF drift READ drift NOTIFY poseChanged)

public:
    using QObject::QObject;

    qreal time() const { return time_; }
    qreal startedAt() const { return startedAt_; }
    int index() const { return index_; }
    qreal amplitude() const { return amplitude_; }
    qreal frozenAt() const { return frozenAt_; }
    qreal tilt() const { return pose_.tilt; }
    QPointF drift() const { return pose_.drift; }

    void setTime(qreal time);
    void setStartedAt(qreal startedAt);
    void setIndex(int index);
    void setAmplitude(qreal amplitude);
    void setFrozenAt(qreal frozenAt);

Q_SIGNALS:
    void inputsChanged();
    void poseChanged();

private:
    void setInput(qreal& field, qreal value);
    void update();

    qreal time_ = NAN;
    qreal startedAt_ = NAN;
    int index_ = 0;
    qreal amplitude_ = 1;
    qreal frozenAt_ = NAN;
    HeldArtworkPose pose_;
};

} // namespace tavrin::touches
