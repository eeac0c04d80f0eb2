#pragma once

#include "FrameDrawnRecord.h"
#include "PairingCubeFlights.h"

#include <QObject>
#include <QPointF>
#include <functional>
#include <optional>

namespace tavrin::preview {

// What the workspace's flying pairing cube draws on each frame: a cube taken from a peer, from where
// it was let go to its parking place, then at rest there until its tab takes it on. It follows the
// frames only while the cube flies; with no flight it draws nothing. Window coordinates. Main thread.
class PairingCubeFlightDrawing final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(QPointF center READ center NOTIFY frameChanged)
    Q_PROPERTY(double cubeWidth READ cubeWidth NOTIFY frameChanged)
    Q_PROPERTY(double angle READ angle NOTIFY frameChanged)

public:
    PairingCubeFlightDrawing(animation::FrameClock& frames, std::function<double()> now,
                             std::function<bool()> reduceMotion, QObject* parent = nullptr);

    // The flight the workspace draws now, or none (no cube coming, or its tab draws it).
    void show(const std::optional<PairingCubeFlight>& flight);

    bool shown() const { return flight_.shown().has_value(); }
    QPointF center() const { return sample().center; }
    double cubeWidth() const { return sample().size.width(); }
    double angle() const { return sample().angle; }

Q_SIGNALS:
    void changed();
    void frameChanged();

private:
    PairingCubeFlight::Sample sample() const;
    bool reduceMotion() const { return reduceMotion_ && reduceMotion_(); }

    std::function<double()> now_;
    std::function<bool()> reduceMotion_;
    FrameDrawnRecord<PairingCubeFlight> flight_;
};

} // namespace tavrin::preview
