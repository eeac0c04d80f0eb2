/*
 * Turns a cube's return flight into values for a view, worked out from now_ at each read instead
 * of being stored. show() hands the flight to flight_, which holds moves() and a callback that
 * emits frameChanged; the rectangle, angle and opacity then come from sample().
 */
#include "TileReturnDrawing.h"

namespace tavrin::preview {

TileReturnDrawing::TileReturnDrawing(animation::FrameClock& frames, std::function<double()> now,
                                     std::function<bool()> reduceMotion, QObject* parent)
    : QObject(parent), now_(std::move(now)), reduceMotion_(std::move(reduceMotion)),
      flight_(
          frames, [this](const PairingCubeTileReturn& flight, double time) { return moves(flight, time); },
          [this] { Q_EMIT frameChanged(); }) {}

void TileReturnDrawing::show(const std::optional<PairingCubeTileReturn>& flight) {
    // Both signals are needed: shown and image notify through changed, the rectangle, angle and
    // opacity through frameChanged.
    if (flight_.show(flight)) {
        Q_EMIT changed();
        Q_EMIT frameChanged();
    }
}

PairingCubeTileReturn::Sample TileReturnDrawing::sample() const {
    const auto& flight = flight_.shown();
    return flight ? flight->sample(now_(), reduceMotion()) : PairingCubeTileReturn::Sample{};
}

QRectF TileReturnDrawing::cubeRect() const {
    if (!shown()) {
        return {};
    }
    const auto drawn = sample();
    // The sample gives the center, so half the size comes off: center (50, 40) and size 20 x 10
    // put the corner at (40, 35).
    return QRectF(drawn.center - QPointF(drawn.size.width() / 2, drawn.size.height() / 2), drawn.size);
}

bool TileReturnDrawing::moves(const PairingCubeTileReturn& flight, double now) const {
    // Flying, then fading: nothing moves once the fade is over, though the owner may keep the return.
    const double over = reduceMotion()
                            ? PairingCubeTileReturn::duration(true)
                            : PairingCubeTileReturn::duration(false) + PairingCubeTileReturn::kFade;
    return now < flight.startedAt + over;
}

} // namespace tavrin::preview
