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
    disconnect(handlerGone_);
    handler_ = handler;
    if (handler_) {
        // Its deadlines go with it. (A lambda cannot be a unique connection: Qt refuses to make one.)
        handlerGone_ = connect(handler_, &QObject::destroyed, this, [this] { deadline_.cancel(); });
    }
    Q_EMIT handlerChanged();
}

void GestureArea::setPassesNewPresses(bool passes) {
    if (passes != passesNewPresses_) {
        passesNewPresses_ = passes;
        Q_EMIT passesNewPressesChanged();
    }
}

void GestureArea::deliver(PointerPhase phase, int pointId, QPointF scenePosition, quint64 timestamp,
                          Qt::KeyboardModifiers modifiers) {
    if (!handler_) {
        return;
    }
    const double time = clock_.time(phase, pointId, handler_->scheduler().clock().mediaTime(), timestamp);
    handler_->gestureSet().handle({phase, pointId, scenePosition, time, modifiers});
    armDeadline();
}

void GestureArea::armDeadline() {
    if (handler_) {
        deadline_.arm(handler_->gestureSet(), handler_->scheduler());
    }
}

void GestureArea::cancel() {
    deadline_.cancel();
    clock_.reset();
    if (handler_) {
        handler_->gestureSet().cancelAll();
    }
}

void GestureArea::mousePressEvent(QMouseEvent* event) {
    if (passesNewPresses_) {
        event->ignore();
        return;
    }
    deliver(PointerPhase::Pressed, kMousePointId, event->scenePosition(), event->timestamp(), event->modifiers());
}

void GestureArea::mouseMoveEvent(QMouseEvent* event) {
    deliver(PointerPhase::Moved, kMousePointId, event->scenePosition(), event->timestamp(), event->modifiers());
}

void GestureArea::mouseReleaseEvent(QMouseEvent* event) {
    deliver(PointerPhase::Released, kMousePointId, event->scenePosition(), event->timestamp(), event->modifiers());
}

void GestureArea::mouseUngrabEvent() {
    cancel();
}

void GestureArea::touchEvent(QTouchEvent* event) {
    if (event->type() == QEvent::TouchCancel) {
        event->accept();
        cancel();
        return;
    }
    // Qt takes an event an item accepts as taken whole, so one that brings a new press is refused: the
    // press goes on to the items beneath, and a point already down here only stands still in it.
    if (passesNewPresses_ && std::any_of(event->points().begin(), event->points().end(), [](const QEventPoint& point) {
            return point.state() == QEventPoint::Pressed;
        })) {
        event->ignore();
        return;
    }
    event->accept();
    forEachTouchChange(*event, [this, event](PointerPhase phase, int pointId, QPointF scenePosition) {
        deliver(phase, pointId, scenePosition, event->timestamp());
    });
}

void GestureArea::touchUngrabEvent() {
    cancel();
}

} // namespace tavrin::ui
