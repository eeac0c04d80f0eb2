#pragma once

#include "preview/CancellationSwipe.h"
#include "ui/GestureHandler.h"

#include <QtQml/qqmlregistration.h>

namespace tavrin::preview {

// The touch layer of a transfer card that can be pulled away to cancel, for a GestureArea over the
// card. The pull it moves belongs to whoever draws the card.
class CancellationTouches : public ui::GestureHandler {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the model that draws the card")

public:
    CancellationTouches(CancellationPull& pull, Scheduler& scheduler, std::function<void()> cancel,
                        std::function<void()> moved, QObject* parent = nullptr);

    gestures::GestureSet& gestureSet() override { return swipe_.gestureSet(); }
    Scheduler& scheduler() override { return scheduler_; }

private:
    Scheduler& scheduler_;
    CancellationSwipe swipe_;
};

} // namespace tavrin::preview
