#pragma once

#include "GestureHandler.h"
#include "PointerInput.h"
#include "platform/runtime/Scheduler.h"

#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace tavrin::ui {

// An invisible item that feeds its area's touches to a model's gesture recognizers. The mouse counts as
// one touch. Positions are in window coordinates; times are the handler's media clock when the event
// arrives, or as far apart as their timestamps for events that arrive bunched up (PointerClock). A lost
// grab cancels the gestures. While `passesNewPresses` is set, a press that begins falls through to the
// items beneath, and the points already down go on here (the event that brings a new press is not
// theirs).
class GestureArea : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(tavrin::ui::GestureHandler* handler READ handler WRITE setHandler NOTIFY handlerChanged)
    Q_PROPERTY(bool passesNewPresses READ passesNewPresses WRITE setPassesNewPresses NOTIFY passesNewPressesChanged)

public:
    // The touch id given to the mouse; touch ids from Qt are never negative.
    static constexpr int kMousePointId = -1;

    explicit GestureArea(QQuickItem* parent = nullptr);

    GestureHandler* handler() const { return handler_; }
    void setHandler(GestureHandler* handler);
    bool passesNewPresses() const { return passesNewPresses_; }
    void setPassesNewPresses(bool passes);

Q_SIGNALS:
    void handlerChanged();
    void passesNewPressesChanged();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseUngrabEvent() override;
    void touchEvent(QTouchEvent* event) override;
    void touchUngrabEvent() override;

private:
    void deliver(gestures::PointerPhase phase, int pointId, QPointF scenePosition, quint64 timestamp,
                 Qt::KeyboardModifiers modifiers = {});
    void cancel();
    void armDeadline();

    QPointer<GestureHandler> handler_;
    QMetaObject::Connection handlerGone_;
    GestureDeadline deadline_;
    PointerClock clock_;
    bool passesNewPresses_ = false;
};

} // namespace tavrin::ui
