/*
 * Wires one pan recognizer into the gesture set and hands its state, translation and location to
 * the callback each time it acts.
 */
#include "CubePanHandler.h"

namespace tavrin::cube {

CubePanHandler::CubePanHandler(Scheduler& scheduler, double minimumDistance, Action action, QObject* parent)
    : GestureHandler(parent), scheduler_(scheduler) {
    auto& pan = set_.add<gestures::PanRecognizer>(minimumDistance);
    // The recognizer is captured by reference, so it must stay in set_ for as long as this
    // callback can run.
    pan.onAction = [&pan, action = std::move(action)](const gestures::GestureRecognizer&) {
        action(pan.state(), pan.translation(), pan.location());
    };
}

} // namespace tavrin::cube
