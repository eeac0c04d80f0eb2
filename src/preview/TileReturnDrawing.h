#pragma once

#include "FrameDrawnRecord.h"
#include "PairingCubeFlights.h"

#include <QImage>
#include <QObject>
#include <QRectF>
#include <functional>
#include <optional>

namespace tavrin::preview {

// What the view of a pairing cube flying back into its grid tile draws on each frame: the cube's
// picture, its rectangle before the tilt, the tilt in degrees and the opacity, in the coordinates the
// return was given in. It follows the frames only while the cube flies and fades; with no return it
// draws nothing. Main thread.
class TileReturnDrawing final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(QImage image READ image NOTIFY changed)
    Q_PROPERTY(QRectF cubeRect READ cubeRect NOTIFY frameChanged)
    Q_PROPERTY(double angle READ angle NOTIFY frameChanged)
    Q_PROPERTY(double cubeOpacity READ cubeOpacity NOTIFY frameChanged)

public:
    TileReturnDrawing(animation::FrameClock& frames, std::function<double()> now,
                      std::function<bool()> reduceMotion, QObject* parent = nullptr);

    // The return the owner runs now, or none.
    void show(const std::optional<PairingCubeTileReturn>& flight);

    bool shown() const { return flight_.shown().has_value(); }
    QImage image() const { return shown() ? flight_.shown()->image : QImage(); }
    QRectF cubeRect() const;
    double angle() const { return sample().angle; }
    double cubeOpacity() const { return shown() ? sample().opacity : 0.0; }

Q_SIGNALS:
    void changed();
    void frameChanged();

private:
    PairingCubeTileReturn::Sample sample() const;
    bool reduceMotion() const { return reduceMotion_ && reduceMotion_(); }
    bool moves(const PairingCubeTileReturn& flight, double now) const;

    std::function<double()> now_;
    std::function<bool()> reduceMotion_;
    FrameDrawnRecord<PairingCubeTileReturn> flight_;
};

} // namespace tavrin::preview
