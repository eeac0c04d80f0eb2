#pragma once

#include "platform/animation/FrameClock.h"

#include <QObject>
#include <QWindow>

class QQuickWindow;

namespace tavrin::ui {

// Ties a window's frame clock to the window: a hidden or minimised window gets no frames, and frames
// resume when it shows again. Drawing itself follows the models' property changes on each frame. The
// driver belongs to whoever owns the clock; the connection goes with either side.
class WindowFrameDriver : public QObject {
    Q_OBJECT

public:
    WindowFrameDriver(QQuickWindow& window, animation::FrameClock& clock);

private:
    void follow(QWindow::Visibility visibility);

    animation::FrameClock& clock_;
};

} // namespace tavrin::ui
