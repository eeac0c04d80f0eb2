/*
 * Turns the visibility the window reports into the clock's suspended state.
 */
#include "WindowFrameDriver.h"

#include <QQuickWindow>

namespace tavrin::ui {

WindowFrameDriver::WindowFrameDriver(QQuickWindow& window, animation::FrameClock& clock)
    : clock_(clock) {
    connect(&window, &QWindow::visibilityChanged, this, &WindowFrameDriver::follow);
    // The signal reports later changes only, so the current state is applied here.
    follow(window.visibility());
}

void WindowFrameDriver::follow(QWindow::Visibility visibility) {
    clock_.setSuspended(visibility == QWindow::Hidden || visibility == QWindow::Minimized);
}

} // namespace tavrin::ui
