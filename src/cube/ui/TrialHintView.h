#pragma once

#include "cube/CueLabels.h"
#include "cube/PairingCubeScene.h"
#include "cube/TrialHint.h"

#include <QColor>
#include <QObject>
#include <QRectF>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace tavrin::cube {

// One cue hint as its cue item draws it: the hint's shape and mask as its owner last set them, its
// animated travel, opacity and the drawing at the current frame. A hint that goes away and comes back
// springs in from nothing again; one set exiting runs off (and fades when it curves down) before its
// owner takes it away. Main thread only.
class TrialHintView : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the screen that shows the hint")
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(QRectF mask READ mask NOTIFY changed)
    Q_PROPERTY(QColor color READ color NOTIFY changed)
    Q_PROPERTY(QRectF drawnArea READ drawnArea NOTIFY changed)
    Q_PROPERTY(double opacity READ opacity NOTIFY changed)

public:
    TrialHintView(Scheduler& scheduler, CueLabels& labels, bool rightward, QObject* parent = nullptr);

    // The hint at `time` on a screen `width` wide; none hides it.
    void update(const std::optional<CueHint>& hint, double width, double time, bool reduceMotion);

    bool shown() const { return hint_.has_value() && !drawing_.empty() && opacity_ > 0; }
    double opacity() const { return opacity_; }
    QRectF mask() const { return hint_ ? hint_->mask : QRectF(); }
    QColor color() const;
    // Relative to the screen's top left.
    const CueDrawing& drawing() const { return drawing_; }
    // The whole points of the mask the drawing may touch, relative to the screen's top left.
    QRectF drawnArea() const { return drawnArea_; }
    double displayedTravel() const { return displayed_; }
    bool isAnimating(double time) const { return travel_.isAnimating(time); }

Q_SIGNALS:
    void changed();

private:
    CueLabels& labels_;
    HintTravel travel_;
    std::optional<CueHint> hint_;
    double displayed_ = 0;
    double opacity_ = 1;
    CueDrawing drawing_;
    QRectF drawnArea_;
};

} // namespace tavrin::cube
