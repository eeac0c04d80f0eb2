/*
 * Runs one coordination while a registered handler lets another thread cancel it, then turns the
 * outcome into a normal return, a CancellationError or the coordinator's failure.
 */
#include "TavrinCoordinatedRead.h"

#include "platform/runtime/Cancellation.h"

namespace tavrin::files {

void TavrinCoordinatedRead::coordinate(const QString& path, ReadingOptions options,
                                       const OperationCancellation& cancellation,
                                       const std::function<void(const QString&)>& body) {
    cancellation.check();
    bool cancelledInside = false;
    std::optional<FileFailure> failure;
    {
        // The enclosing block drops the registration before the outcome is examined; its
        // destructor waits for a handler still running.
        const auto registration = cancellation.onCancel([this] { coordinator_->cancel(); });
        failure = coordinator_->coordinateReading(path, options, [&](const QString& handed) {
            if (cancellation.isCancelled()) {
                // Only noted here; the exception is thrown once the coordinator has returned.
                cancelledInside = true;
                return;
            }
            body(handed);
        });
    }
    // Checked before `failure`, so cancellation wins over an error reported at the same time.
    cancellation.check();
    if (failure) {
        if (failure->kind() == FileFailure::Kind::CoordinationCancelled) {
            throw CancellationError();
        }
        throw *failure;
    }
    if (cancelledInside) {
        throw CancellationError();
    }
}

} // namespace tavrin::files
