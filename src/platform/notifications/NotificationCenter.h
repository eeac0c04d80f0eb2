#pragma once

#include "platform/runtime/Async.h"

#include <QByteArray>
#include <QString>
#include <exception>
#include <functional>

namespace tavrin::notifications {

// The platform's authorization statuses, with its numbers.
enum class AuthorizationStatus { notDetermined = 0, denied = 1, authorized = 2, provisional = 3, ephemeral = 4 };

// True for the statuses under which notifications may alert.
bool allowsAlerts(AuthorizationStatus status);

struct AuthorizationOptions {
    bool alert = false;
    bool sound = false;
    bool badge = false;
};

struct LocalNotification {
    QString title;
    QString body;
};

// What a permission request throws when it could not be made at all.
class AuthorizationFailure final : public std::exception {
public:
    const char* what() const noexcept override { return "Notifications are not available."; }
};

// Permission to notify, and local notifications. Main thread only; the center outlives its tasks.
class NotificationCenter {
public:
    virtual ~NotificationCenter() = default;

    virtual Task<AuthorizationStatus> authorizationStatus() = 0;
    // The answer: true when notifications may alert. Asks only while the status is not determined;
    // otherwise answers from the status. Throws AuthorizationFailure when it could not ask.
    virtual Task<bool> requestAuthorization(AuthorizationOptions options) = 0;
    // Shows the notification now. False when it was not shown (not allowed, or no service).
    virtual Task<bool> add(LocalNotification notification) = 0;
};

// Why remote-notification registration failed, with the platform's code.
struct RegistrationError {
    long code = 0;
    QString message;

    static constexpr long notAvailable = 3010;
};

// Registration for remote (push) notifications. Main thread only.
class RemoteNotifications {
public:
    virtual ~RemoteNotifications() = default;
    // Exactly one of the two callbacks runs, on a later main-thread turn.
    virtual void registerForRemoteNotifications(std::function<void(QByteArray token)> registered,
                                                std::function<void(RegistrationError)> failed) = 0;
};

// The desktop has no push service: registration always fails with "not available", so the link's
// native push token stays absent.
class NoRemoteNotifications final : public RemoteNotifications {
public:
    void registerForRemoteNotifications(std::function<void(QByteArray token)> registered,
                                        std::function<void(RegistrationError)> failed) override;
};

} // namespace tavrin::notifications
