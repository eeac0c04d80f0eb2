/*
 * Decides which authorization statuses allow alerts, and answers every remote registration with a
 * failure, delivered through the main thread's queue.
 */
#include "platform/notifications/NotificationCenter.h"

#include "platform/runtime/MainThread.h"

namespace tavrin::notifications {

bool allowsAlerts(AuthorizationStatus status) {
    switch (status) {
    case AuthorizationStatus::authorized:
    case AuthorizationStatus::provisional:
    case AuthorizationStatus::ephemeral:
        return true;
    case AuthorizationStatus::notDetermined:
    case AuthorizationStatus::denied:
        return false;
    }
    // Reached only by a value outside the enumerators, such as a cast integer; it does not alert.
    return false;
}

void NoRemoteNotifications::registerForRemoteNotifications(std::function<void(QByteArray)>,
                                                           std::function<void(RegistrationError)> failed) {
    // Posted, not called directly, so the caller returns before its callback runs.
    postToMain([failed = std::move(failed)] {
        failed(RegistrationError{RegistrationError::notAvailable,
                                 QStringLiteral("Remote notifications are not available.")});
    });
}

} // namespace tavrin::notifications
