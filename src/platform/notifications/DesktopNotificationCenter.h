#pragma once

#include "platform/dbus/DesktopService.h"
#include "platform/notifications/NotificationCenter.h"

namespace tavrin {
class Defaults;
}

namespace tavrin::notifications {

// Notifications through the desktop's notification service (org.freedesktop.Notifications).
//
// The desktop asks the user nothing: a request is granted when the service answers, and the answer is
// kept in the user defaults, as the platform keeps it. Without a bus or a service the request fails
// (logged as not available) and the status stays undetermined, so a later request tries again.
class DesktopNotificationCenter final : public NotificationCenter {
public:
    static inline const QString statusKey = QStringLiteral("TavrinNotificationAuthorization");

    // `defaults` outlives the center. `appName` is shown by the desktop as the sender.
    DesktopNotificationCenter(Defaults& defaults, QDBusConnection bus, QString appName);

    Task<AuthorizationStatus> authorizationStatus() override;
    Task<bool> requestAuthorization(AuthorizationOptions options) override;
    Task<bool> add(LocalNotification notification) override;

    static dbus::ServiceAddress address();

private:
    AuthorizationStatus storedStatus() const;

    Defaults& defaults_;
    dbus::DesktopService service_;
    QString appName_;
};

} // namespace tavrin::notifications
