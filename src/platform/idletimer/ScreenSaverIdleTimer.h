#pragma once

#include "platform/dbus/DesktopService.h"
#include "platform/idletimer/IdleTimer.h"

#include <QObject>
#include <optional>

namespace tavrin::idletimer {

// Keeps the screen awake through the desktop's screen saver (org.freedesktop.ScreenSaver): one
// inhibition while disabled, released when enabled again or when this object goes. Calls never block;
// a change made while a call is on its way is applied when it returns. Without a bus or a screen saver
// it logs "not available" and the screen simply is not kept awake.
class ScreenSaverIdleTimer final : public QObject, public IdleTimer {
    Q_OBJECT

public:
    ScreenSaverIdleTimer(QDBusConnection bus, QString appName, QObject* parent = nullptr);
    ~ScreenSaverIdleTimer() override;

    void setDisabled(bool disabled) override;
    bool isDisabled() const override { return wanted_; }

    // True while the screen saver holds our inhibition.
    bool inhibiting() const { return cookie_.has_value(); }

    static dbus::ServiceAddress address();

Q_SIGNALS:
    // Each time an inhibition is taken or released.
    void inhibitingChanged();

private:
    void reconcile();
    void inhibited(std::optional<QDBusMessage> reply, int request);
    void released();

    dbus::DesktopService service_;
    QString appName_;
    bool wanted_ = false;
    bool calling_ = false;
    // The screen saver did not answer the last inhibition; not asked again until enabled once more.
    bool unavailable_ = false;
    // Counts the times the timer was disabled, so a failure answers only the request it was made for.
    int requests_ = 0;
    std::optional<uint> cookie_;
};

} // namespace tavrin::idletimer
