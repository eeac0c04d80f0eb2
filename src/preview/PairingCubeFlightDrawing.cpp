/*
 * Republishes the pairing cube flight on show as properties, sampled afresh from the clock at each
 * read, with frame ticks signalling when to read them again.
 */
#include "PairingCubeFlightDrawing.h"

namespace tavrin::preview {

PairingCubeFlightDrawing::PairingCubeFlightDrawing(animation::FrameClock& frames, std::function<double()> now,
                                                   std::function<bool()> reduceMotion, QObject* parent)
    : QObject(parent), now_(std::move(now)), reduceMotion_(std::move(reduceMotion)),
      // Parked, the cube stays drawn at rest and nothing moves.
      flight_(
          frames,
          [this](const PairingCubeFlight& flight, double time) {
              // The explicit this-> reaches the member function; the bare name would mean the
              // constructor's parameter, which is not captured.
              return flight.isFlying(time, this->reduceMotion());
          },
          [this] { Q_EMIT frameChanged(); }) {}

void PairingCubeFlightDrawing::show(const std::optional<PairingCubeFlight>& flight) {
    // Flights are compared by id alone, so one with the same id but other values is ignored and
    // emits nothing.
    if (flight_.show(flight)) {
        Q_EMIT changed();
        Q_EMIT frameChanged();
    }
}

PairingCubeFlight::Sample PairingCubeFlightDrawing::sample() const {
    const auto& flight = flight_.shown();
    return flight ? flight->sample(now_(), reduceMotion()) : PairingCubeFlight::Sample{};
}

} // namespace tavrin::preview
