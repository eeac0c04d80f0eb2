/*
 * Connects a pan recognizer to a CancellationPull: recognized movement feeds the pull, a release
 * lets the pull decide about cancelling, and each change of the pull is followed by a redraw
 * notice. The pull is captured by reference, so it must outlive the recognizer's action.
 */
#include "CancellationSwipe.h"

#include "platform/gestures/Recognizers.h"

namespace tavrin::preview {

using gestures::GestureState;

CancellationSwipe::CancellationSwipe(CancellationPull& pull, std::function<double()> now, std::function<void()> cancel,
                                     std::function<void()> moved) {
    auto& pan = set_.add<gestures::PanRecognizer>(CancellationPull::kMinimumDistance);
    pan.onAction = [&pull, now = std::move(now), cancel = std::move(cancel),
                    moved = std::move(moved)](const gestures::GestureRecognizer& recognizer) {
        const QPointF travel = recognizer.location() - recognizer.startLocation();
        const QSizeF translation(travel.x(), travel.y());
        switch (recognizer.state()) {
        case GestureState::Began:
        case GestureState::Changed:
            pull.changed(recognizer.location(), translation);
            moved();
            return;
        case GestureState::Ended: {
            const bool cancels = pull.ended(translation, now());
            // The pull has already swapped its sample for the ease back here, so the redraw notice
            // goes out before the cancel callback runs.
            moved();
            if (cancels) {
                cancel();
            }
            return;
        }
        case GestureState::Cancelled:
            // A default QSizeF measures -1 by -1, short of the 48 point cancel distance, so this
            // only starts the ease back and the result can be ignored.
            pull.ended(QSizeF(), now());
            moved();
            return;
        case GestureState::Possible:
        case GestureState::Failed:
            return;
        }
    };
}

} // namespace tavrin::preview
