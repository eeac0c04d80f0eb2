#include "TileReturnDrawing.h"

namespace tavrin::preview {

TileReturnDrawing::TileReturnDrawing(animation::FrameClock& frames, std::function<double()> now,
                                     std::function<bool()> reduceMotion, QObject* parent)
    : QObject(parent), now_(std::move(now)), reduceMotion_(std::move(reduceMotion)),
      frames_(frames.subscribe(0, [this](double time) { return frame(time); })) {}

void TileReturnDrawing::show(const std::optional<PairingCubeTileReturn>& flight) {
    const auto id = [](const std::optional<PairingCubeTileReturn>& each) {
        return each ? std::optional(each->id) : std::nullopt;
    };
    if (id(flight) == id(flight_)) {
        return;
    }
    flight_ = flight;
    Q_EMIT changed();
    Q_EMIT frameChanged();
    if (flight_) {
        frames_.wake();
    }
}

PairingCubeTileReturn::Sample TileReturnDrawing::sample() const {
    return flight_ ? flight_->sample(now_(), reduceMotion()) : PairingCubeTileReturn::Sample{};
}

QRectF TileReturnDrawing::cubeRect() const {
    if (!flight_) {
        return {};
    }
    const auto drawn = sample();
    return QRectF(drawn.center - QPointF(drawn.size.width() / 2, drawn.size.height() / 2), drawn.size);
}

bool TileReturnDrawing::frame(double now) {
    if (!flight_) {
        return false;
    }
    Q_EMIT frameChanged();
    // Flying, then fading: nothing moves once the fade is over, though the owner may keep the return.
    const double over = reduceMotion() ? PairingCubeTileReturn::duration(true)
                                       : PairingCubeTileReturn::duration(false) + PairingCubeTileReturn::kFade;
    return now < flight_->startedAt + over;
}

} // namespace tavrin::preview
