#pragma once

#include "platform/gestures/GestureSet.h"
#include "platform/gestures/Recognizers.h"
#include "ui/GestureHandler.h"

#include <QPointF>
#include <QtQml/qqmlregistration.h>
#include <functional>

namespace tavrin::cube {

// One finger's pan over a GestureArea: it begins once the finger moved the minimum distance and
// reports each state with the translation from where it went down and the finger's place (window
// coordinates).
class CubePanHandler final : public ui::GestureHandler {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the screen whose cube it moves")

public:
    using Action = std::function<void(gestures::GestureState, QPointF translation, QPointF location)>;

    CubePanHandler(Scheduler& scheduler, double minimumDistance, Action action, QObject* parent = nullptr);

    gestures::GestureSet& gestureSet() override { return set_; }
    Scheduler& scheduler() override { return scheduler_; }

private:
    Scheduler& scheduler_;
    gestures::GestureSet set_;
};

} // namespace tavrin::cube
