#include "GestureArea.h"

#include <QMouseEvent>
#include <QTouchEvent>
#include <algorithm>

namespace tavrin::ui {

using gestures::PointerPhase;

GestureArea::GestureArea(QQuickItem* parent) : QQuickItem(parent) {
    setAcceptedMouseButtons(Qt::LeftButton);
    setAcceptTouchEvents(true);
}

void GestureArea::setHandler(GestureHandler* handler) {
    if (handler_ == handler) {
        return;
    }
    cancel();
    handler_ = handler;
    Q_EMIT handlerChanged();
}

void GestureArea::deliver(PointerPhase phase, int pointId, QPointF scenePosition) {
    if (!handler_) {
        return;
    }
    const double now = handler_->scheduler().clock().mediaTime();
    handler_->gestureSet().handle({phase, pointId, scenePosition, now});
    armDeadline();
}

void GestureArea::armDeadline() {
    deadline_.cancel();
    if (!handler_) {
        return;
    }
    const auto deadline = handler_->gestureSet().nextDeadline();
    if (!deadline) {
        return;
    }
    Scheduler& scheduler = handler_->scheduler();
    const double delay = std::max(*deadline - scheduler.clock().mediaTime(), 0.0);
    deadline_ = scheduler.after(delay, [this] {
        if (handler_) {
            handler_->gestureSet().timePassed(handler_->scheduler().clock().mediaTime());
            armDeadline();
        }
    });
}

void GestureArea::cancel() {
    deadline_.cancel();
    if (handler_) {
        handler_->gestureSet().cancelAll();
    }
}

void GestureArea::mousePressEvent(QMouseEvent* event) {
    deliver(PointerPhase::Pressed, kMousePointId, event->scenePosition());
}

void GestureArea::mouseMoveEvent(QMouseEvent* event) {
    deliver(PointerPhase::Moved, kMousePointId, event->scenePosition());
}

void GestureArea::mouseReleaseEvent(QMouseEvent* event) {
    deliver(PointerPhase::Released, kMousePointId, event->scenePosition());
}

void GestureArea::mouseUngrabEvent() {
    cancel();
}

void GestureArea::touchEvent(QTouchEvent* event) {
    event->accept();
    if (event->type() == QEvent::TouchCancel) {
        cancel();
        return;
    }
    for (const QEventPoint& point : event->points()) {
        switch (point.state()) {
        case QEventPoint::Pressed:
            deliver(PointerPhase::Pressed, point.id(), point.scenePosition());
            break;
        case QEventPoint::Updated:
            deliver(PointerPhase::Moved, point.id(), point.scenePosition());
            break;
        case QEventPoint::Released:
            deliver(PointerPhase::Released, point.id(), point.scenePosition());
            break;
        default:
            break; // a point that did not move
        }
    }
}

void GestureArea::touchUngrabEvent() {
    cancel();
}

} // namespace tavrin::ui
