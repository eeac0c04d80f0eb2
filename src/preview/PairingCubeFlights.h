#pragma once

#include "platform/runtime/Scheduler.h"

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QUuid>
#include <functional>
#include <optional>

namespace tavrin::preview {

// The side of the screen a cube is dragged or dropped to.
enum class PairingCubeSide { Mac, Phone };

// A cube lifted out of a grid tile of the Photos or Files tab.
struct PairingCubeDragSource {
    // Takes the cube back into its tile from this center, width and angle; whether it could.
    std::function<bool(QPointF center, double width, double angle)> returnToTile;
    // Ends the tab's lift of the cube: it will not come back.
    std::function<void()> finish;
};

// A released pairing cube's flight from where it was let go to its parking place: a quarter arc that
// starts sideways and comes down (or up) onto the place, easing out over 0.54 s while the cube shrinks to
// 52 % of its width and keeps 30 % of its tilt. With reduced motion it is parked at once, upright. A pure
// function of the media clock; points are window coordinates.
struct PairingCubeFlight {
    static constexpr double kDuration = 0.54;
    // The drawing stops once the flight is over.
    static constexpr double kParksAfter = 0.55;
    // Width over height of the cube artwork.
    static constexpr double kArtworkAspect = 1.1487179487179486;

    QUuid id;
    QPointF releaseCenter;
    QPointF parkingCenter;
    double width = 0; // at the release, points
    double releaseAngle = 0; // degrees
    QString image; // the artwork's location
    double aspect = kArtworkAspect; // of the artwork, width over height
    double releasedAt = 0; // media time

    struct Sample {
        QPointF center;
        QSizeF size;
        double angle = 0;
    };
    Sample sample(double time, bool reduceMotion) const;
    // Whether the flight still moves at `time`.
    bool isFlying(double time, bool reduceMotion) const { return !reduceMotion && time < releasedAt + kParksAfter; }

    bool operator==(const PairingCubeFlight&) const = default;
};

// A cube lifted out of a grid tile flying back into it: along a quarter arc with a smoothstep over
// 0.31 s, taking the tile's shape, then fading out in 0.12 s. With reduced motion it fades where it is
// in 0.15 s. Points are in the coordinates of the area the owner draws it in.
struct PairingCubeTileReturn {
    static constexpr double kFade = 0.12;

    QUuid id;
    QImage image;
    QPointF center;
    double width = 0;
    double angle = 0;
    QRectF destination;
    double startedAt = 0;

    struct Sample {
        QPointF center;
        QSizeF size;
        double angle = 0;
        double opacity = 1;
    };
    static double duration(bool reduceMotion) { return reduceMotion ? 0.15 : 0.31; }
    Sample sample(double time, bool reduceMotion) const;
};

// The timing of a tile return on screen: the tile shows again when the cube arrives, and once more
// when the view goes (so a return cut short still shows it; the owner's reveal must be harmless to
// repeat); the return is finished 0.12 s after the arrival. Main thread.
class TileReturnTimeline {
public:
    TileReturnTimeline(Scheduler& scheduler, std::function<void()> revealTile, std::function<void()> finish);
    TileReturnTimeline(const TileReturnTimeline&) = delete;
    TileReturnTimeline& operator=(const TileReturnTimeline&) = delete;

    // The view shows this return (a new id restarts the timing).
    void show(const PairingCubeTileReturn& flight, bool reduceMotion);
    // The view is gone.
    void disappear();

private:
    Scheduler& scheduler_;
    std::function<void()> revealTile_;
    std::function<void()> finish_;
    std::optional<QUuid> shown_;
    ScheduledWork reveal_;
    ScheduledWork end_;
};

} // namespace tavrin::preview
