#pragma once

#include "platform/gestures/GestureSet.h"
#include "platform/runtime/Scheduler.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace tavrin::ui {

// What a model that takes touches offers a GestureArea: its recognizers and the scheduler whose media
// clock stamps the events and serves the recognizers' deadlines.
class GestureHandler : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Models provide gesture handlers")

public:
    using QObject::QObject;

    virtual gestures::GestureSet& gestureSet() = 0;
    virtual Scheduler& scheduler() = 0;
};

} // namespace tavrin::ui
