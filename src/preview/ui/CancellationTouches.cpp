/*
 * Builds the swipe that moves the pull, timed by the scheduler's media clock; the scheduler is
 * held by reference and must outlive this object.
 */
#include "CancellationTouches.h"

namespace tavrin::preview {

CancellationTouches::CancellationTouches(CancellationPull& pull, Scheduler& scheduler, std::function<void()> cancel,
                                         std::function<void()> moved, QObject* parent)
    : ui::GestureHandler(parent), scheduler_(scheduler),
      swipe_(pull, [&scheduler] { return scheduler.clock().mediaTime(); }, std::move(cancel), std::move(moved)) {}

} // namespace tavrin::preview
