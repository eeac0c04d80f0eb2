/*
 * Shows notifications through the desktop's D-Bus notification service and keeps the user's
 * authorization in the settings. requestAuthorization() stores a grant once the service has
 * answered a call, and add() sends a notification only if the stored status allows alerts.
 */
#include "platform/notifications/DesktopNotificationCenter.h"

#include "platform/runtime/Log.h"
#include "platform/settings/Defaults.h"

#include <QStringList>
#include <QVariantMap>

namespace tavrin::notifications {
namespace {

const Logger& log() {
    static const Logger logger("local.tavrin-vask", "Notifications");
    return logger;
}

// The desktop decides how long a notification stays.
constexpr int serverDefaultTimeout = -1;

} // namespace

DesktopNotificationCenter::DesktopNotificationCenter(Defaults& defaults, QDBusConnection bus, QString appName)
    : defaults_(defaults), service_(std::move(bus), address(), QStringLiteral("Notifications")),
      appName_(std::move(appName)) {}

dbus::ServiceAddress DesktopNotificationCenter::address() {
    return {QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
            QStringLiteral("org.freedesktop.Notifications")};
}

AuthorizationStatus DesktopNotificationCenter::storedStatus() const {
    const qint64 stored = defaults_.integer(statusKey);
    // The range is checked before the cast, so a stored -1, or a number above ephemeral, reads as
    // notDetermined and can be asked for again.
    if (stored < 0 || stored > static_cast<qint64>(AuthorizationStatus::ephemeral)) {
        return AuthorizationStatus::notDetermined;
    }
    return static_cast<AuthorizationStatus>(stored);
}

Task<AuthorizationStatus> DesktopNotificationCenter::authorizationStatus() {
    co_return storedStatus();
}

Task<bool> DesktopNotificationCenter::requestAuthorization(AuthorizationOptions) {
    const AuthorizationStatus status = storedStatus();
    if (status != AuthorizationStatus::notDetermined) {
        co_return allowsAlerts(status);
    }
    // Only the arrival of a reply counts; its contents are not read. Without one nothing is
    // stored, so the next request probes again. The object must outlive this wait, since defaults_
    // is used after it.
    const std::optional<QDBusMessage> capabilities = co_await service_.call(QStringLiteral("GetCapabilities"), {});
    if (!capabilities) {
        throw AuthorizationFailure();
    }
    defaults_.set(statusKey, static_cast<int>(AuthorizationStatus::authorized));
    log().info("Notifications authorized");
    co_return true;
}

Task<bool> DesktopNotificationCenter::add(LocalNotification notification) {
    if (!allowsAlerts(storedStatus())) {
        log().info("Notification not shown: not authorized");
        co_return false;
    }
    // Order and types must match the signature of Notify: the replaced id is unsigned, hence 0U,
    // and the timeout a signed int.
    const QList<QVariant> arguments{appName_,
                                    QVariant::fromValue(0U), // replaces no earlier notification
                                    QString(),               // no icon
                                    notification.title,
                                    notification.body,
                                    QStringList(),
                                    QVariantMap(),
                                    serverDefaultTimeout};
    const std::optional<QDBusMessage> reply = co_await service_.call(QStringLiteral("Notify"), arguments);
    // True means the service answered the call; false covers a failed call as well as the missing
    // authorization above.
    co_return reply.has_value();
}

} // namespace tavrin::notifications
