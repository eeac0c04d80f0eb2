#pragma once

#include "platform/runtime/Scheduler.h"

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <QUuid>
#include <functional>
#include <optional>

namespace tavrin {
class Bundle;
}
namespace tavrin::link {
class TavrinLink;
}

namespace tavrin::app {

// The fragment's length limit: 5462 base64url characters carry 4096 bytes.
inline constexpr qsizetype kMaximumRegistrationCharacters = 5462;
inline constexpr qsizetype kMaximumRegistrationBytes = 4096;

// The registration a notifications setup URL carries (tavrin-vask://notifications#<base64url>), or
// nothing when the URL is not exactly of that form or its fragment does not decode to 1..4096 bytes.
std::optional<QByteArray> notificationRegistration(const QUrl& url);

// The notification web application that "Set Up Notifications" opens: the bundle value
// "TavrinNotificationWebApp" when it is an https address with a host and no user, else the compiled one.
inline constexpr const char* kNotificationWebAppKey = "TavrinNotificationWebApp";
inline constexpr const char* kDefaultNotificationWebApp = "https://notifications.tavrin-vask.example/";
QUrl notificationWebApp(const Bundle& bundle);

// What the setup needs of the desktop link.
class RegistrationRelay {
public:
    virtual ~RegistrationRelay() = default;
    virtual bool isConnected() const = 0;
    virtual bool supportsWebPushSetup() const = 0;
    // True when the registration went out.
    virtual bool send(const QUuid& id, const QByteArray& data) = 0;
};

// The relay over the application's desktop link.
class LinkRegistrationRelay final : public RegistrationRelay {
public:
    explicit LinkRegistrationRelay(link::TavrinLink& link) : link_(link) {}
    bool isConnected() const override;
    bool supportsWebPushSetup() const override;
    bool send(const QUuid& id, const QByteArray& data) override;

private:
    link::TavrinLink& link_;
};

struct NotificationSetupRequest {
    QUuid id;
    QByteArray data;
};

// Relays a registration from the notification web application to the paired desktop and keeps what
// the screens show of it: the pending request, the alert text and the confirmation toast.
//
// Setup URLs are taken only for a while after the user chose to set up notifications: any page or
// program can open one, and without that window it could register its own push endpoint on the desktop.
// Main thread only.
class NotificationSetup {
public:
    static constexpr double kUserWindowSeconds = 600.0;
    static constexpr double kAnswerTimeoutSeconds = 15.0;
    static constexpr double kPollSeconds = 0.25;
    static constexpr double kToastSeconds = 4.0;

    NotificationSetup(Scheduler& scheduler, RegistrationRelay& relay,
                      std::function<void(const QString&)> announce);

    // The user chose "Set Up Notifications": setup URLs are accepted for the next ten minutes.
    void userChoseSetUp();
    // Any URL the application is handed; those that are not a setup URL, or arrive unasked, are ignored.
    void receiveUrl(const QUrl& url);
    // The desktop's answer to a registration.
    void receiveAnswer(const QUuid& id, bool accepted);
    // The user closed the alert.
    void dismissMessage();

    const std::optional<NotificationSetupRequest>& pending() const { return pending_; }
    const std::optional<QString>& message() const { return message_; }
    const std::optional<QUuid>& toast() const { return toast_; }

    // Called after every change of pending(), message() or toast().
    std::function<void()> onChanged;

private:
    void relayStep();
    void finish(std::optional<QString> message);
    void changed();

    Scheduler& scheduler_;
    RegistrationRelay& relay_;
    std::function<void(const QString&)> announce_;
    std::optional<double> userWindowEnd_;
    std::optional<NotificationSetupRequest> pending_;
    std::optional<QString> message_;
    std::optional<QUuid> toast_;
    double deadline_ = 0;
    bool sent_ = false;
    ScheduledWork relayWork_;
    ScheduledWork toastWork_;
};

} // namespace tavrin::app
