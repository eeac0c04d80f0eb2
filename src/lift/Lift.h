#pragma once

#include "platform/photostore/Asset.h"

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QUuid>
#include <optional>
#include <vector>

namespace tavrin::lift {

// A lift goes touching -> held on the next turn, then is handed to a send (and cleared), burned, or
// returned. Departing is drawn but entered by nothing yet.
enum class LiftStage { Touching, Held, Burning, ConfirmingDeletion, Returning, Departing };

// A photo that joined the lead photo's stack.
struct StackPhoto {
    QUuid id; // also its item id in the live preview and in the send
    double startedAt = 0; // media time it joined; starts its held motion
    photostore::AssetRef asset;
    QImage image;
    QRectF source; // the tile its card starts from
    bool joined = false; // its card has flown into the stack
    std::optional<QRectF> destination; // the tile it returns to
};

// A photo selected in the viewer; a hold on one of them lifts them all.
struct SelectedPhoto {
    QUuid id;
    photostore::AssetRef asset;
    QImage thumbnail;
};

// The flight of a closing viewer's photo into its grid tile: carried on by the release velocity at first,
// easing into the tile. Times are seconds of the media clock.
struct DismissalFlight {
    static constexpr double kMaxSpeed = 2200; // points per second

    QRectF destination; // the tile, window coordinates
    QSizeF velocity; // points per second, at most kMaxSpeed long
    double trajectoryDuration = 0; // at normal speed
    double duration = 0; // trajectoryDuration / playback speed
    double startedAt = 0;

    // A flight from a release at `velocity`, played at `playbackSpeed` (1.2 for a still photo).
    static DismissalFlight make(const QRectF& destination, const QSizeF& velocity, double playbackSpeed, double now);
};

// One press and hold of a photo, from the press until it is sent, burned or put back. Points are window
// coordinates; times seconds of the media clock.
struct Lift {
    // The stack's ceiling with the lead photo; the viewer selection has the same.
    static constexpr std::size_t kMaxPhotos = 24;

    QUuid id; // also the live preview's drag id and the queued send's id
    double startedAt = 0;
    QString asset; // the lead photo's local identifier
    photostore::MediaType mediaType = photostore::MediaType::Image;
    QImage image; // the tile's picture at the press, null when it had none yet
    QRectF source; // the pressed tile
    QPointF start; // the finger at the press
    QPointF location; // the finger now
    bool hasDragged = false; // the finger has been 12 points or more from `start`
    bool hasAddedToStack = false; // a tap added a photo during this lift
    double sourceRotation = 0; // degrees, at `source`
    double sourceRadius = 0; // at `source`
    std::optional<QRectF> destination; // where the lead card returns; none without a visible tile
    LiftStage stage = LiftStage::Touching;
    bool landed = false; // the return has landed; the lifted layer is hidden
    std::vector<StackPhoto> stack; // the lead photo's companions, in joining order
    double bottomPull = 0; // 0 while the bottom target is not engaged
    std::optional<DismissalFlight> dismissalFlight; // only for the photo of a viewer closed by a drag

    // The size the lead card's drag size is taken from: its picture's, else its tile's.
    QSizeF imageSize() const { return image.isNull() ? source.size() : QSizeF(image.size()); }
    bool takesInput() const { return stage == LiftStage::Touching || stage == LiftStage::Held; }
};

// A new lift of `asset` pressed at `start` on its tile `source` at media time `now`, still touching.
inline Lift pressedLift(const photostore::Asset& asset, QImage image, QRectF source, QPointF start, double now) {
    Lift lift;
    lift.id = QUuid::createUuid();
    lift.startedAt = now;
    lift.asset = asset.localIdentifier;
    lift.mediaType = asset.mediaType;
    lift.image = std::move(image);
    lift.source = source;
    lift.start = lift.location = start;
    return lift;
}

} // namespace tavrin::lift
