#pragma once

#include "OutgoingStackPosition.h"
#include "PhotoLanding.h"
#include "link/presence/TavrinFilePreview.h"
#include "link/transfer/FileReception.h"
#include "preview/PairingCubeFlights.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <optional>

namespace tavrin::cards {

// A card sliding between two places of the outgoing queue: the rank it showed when its place changed.
struct StackShift {
    double from = 0;
    double startedAt = 0;

    bool operator==(const StackShift&) const = default;
};

// Everything a transfer card's frame on one display frame is made of: what the overlay hands the card,
// and the few facts of the card's own pictures and records. Points are in the overlay's layout space
// (origin at the top left of `bounds`, except for landing frames and cube centres, which are in the
// bounds' coordinates); times are media-clock seconds.
struct CardGeometryInputs {
    link::TavrinFilePreview preview;
    bool receiving = false;
    link::TavrinFilePreview::Edge edge = link::TavrinFilePreview::Edge::Left;
    int stackIndex = 0;
    std::optional<QSizeF> stackSize; // the stack's lead card size, for the other cards
    std::optional<PhotoLanding> landing;
    std::optional<double> receiptAt;
    int waitingDepth = 0;
    link::Destination section = link::Destination::Photos;
    QRectF bounds;
    double bottomInset = 0;
    double now = 0;
    std::optional<OutgoingStackPosition> queuePosition;
    std::optional<double> returnLayoutTime; // pulled back: flying home
    std::optional<double> heldLayoutTime;   // held by the finger
    QPointF pullOffset;
    bool cancellable = false; // offers the pull-back
    std::optional<preview::PairingCubeFlight> cubeFlight;
    bool reduceMotion = false;

    // The card's own state.
    bool flat = false;             // an arriving photo picture that keeps its release pose
    bool hasLocalArtwork = false;
    std::optional<double> bitmapReadyAt; // its decoded picture, while it matches the card's data
    bool hasTypeIcon = false;
    QSizeF dragSize;
    std::optional<QSizeF> flightStartSize; // frozen when the landing started
    std::optional<StackShift> stackShift;
    bool tileImageDiffers = false; // the landing's tile shows another picture than the card
};

// Where and how a card is drawn on one frame, in the overlay's layout space.
struct CardGeometry {
    QPointF center;
    QSizeF size;
    double rotation = 0; // degrees about the centre
    double cornerRadius = 0;
    double opacity = 1;
    double tileFade = 0; // how far the landing tile's own picture covers the card, 0...1
    std::optional<QRectF> cancelStrip; // where the pull-back is taken
};

// The card's layout clock: held, returning and landing cards keep their pose at a fixed time.
double cardLayoutTime(const CardGeometryInputs& inputs);
// The rank a queued card is drawn at: sliding to `target` over 0.19 s, overshooting by an eighth of a
// step on the way; at once with reduced motion or without a shift.
double stackRank(int target, double time, const std::optional<StackShift>& shift, bool reduceMotion);
CardGeometry cardGeometry(const CardGeometryInputs& inputs);

} // namespace tavrin::cards
