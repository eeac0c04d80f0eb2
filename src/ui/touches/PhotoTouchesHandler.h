#pragma once

#include "PhotoTouches.h"
#include "ui/GestureHandler.h"

#include <QtQml/qqmlregistration.h>

namespace tavrin::touches {

// The shared touches on a surface of their own: what a model hands the GestureArea over its view (a
// clipboard card, the pairing cube). Positions, canHold's included, are in window coordinates unless
// `toSurface` maps them.
class PhotoTouchesHandler final : public ui::GestureHandler {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Models make their touch handlers")

public:
    PhotoTouchesHandler(Scheduler& scheduler, PhotoTouches actions,
                        PhotoTouches::Coordinator::ToSurface toSurface = {}, QObject* parent = nullptr);

    // Replaces every callback; the recognizers stay those the first actions asked for.
    void setActions(PhotoTouches actions) { coordinator_.setActions(std::move(actions)); }

    gestures::GestureSet& gestureSet() override { return set_; }
    Scheduler& scheduler() override { return scheduler_; }

private:
    Scheduler& scheduler_;
    gestures::GestureSet set_;
    PhotoTouches::Coordinator coordinator_;
};

} // namespace tavrin::touches
