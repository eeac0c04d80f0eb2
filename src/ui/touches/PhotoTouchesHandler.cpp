/*
 * Owns a gesture set together with the coordinator that fills it, so the set has its recognizers
 * once construction ends.
 */
#include "PhotoTouchesHandler.h"

namespace tavrin::touches {

PhotoTouchesHandler::PhotoTouchesHandler(Scheduler& scheduler, PhotoTouches actions,
                                         PhotoTouches::Coordinator::ToSurface toSurface, QObject* parent)
    : ui::GestureHandler(parent), scheduler_(scheduler), coordinator_(std::move(actions)) {
    coordinator_.install(set_, std::move(toSurface));
}

} // namespace tavrin::touches
