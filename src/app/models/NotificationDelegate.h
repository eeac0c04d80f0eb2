#pragma once

#include "platform/runtime/Async.h"

#include <QByteArray>
#include <QPointer>
#include <memory>
#include <optional>

namespace tavrin::link {
class TavrinLink;
}
namespace tavrin::notifications {
class NotificationCenter;
class RemoteNotifications;
} // namespace tavrin::notifications

namespace tavrin::app {

// What native push needs of the desktop link.
class PushLink {
public:
    virtual ~PushLink() = default;
    // Connected to a desktop that understands native push.
    virtual bool readyForNativePush() const = 0;
    virtual void updateNativePush(const std::optional<QByteArray>& token) = 0;
};

class LinkPushLink final : public PushLink {
public:
    explicit LinkPushLink(link::TavrinLink& link);
    bool readyForNativePush() const override;
    void updateNativePush(const std::optional<QByteArray>& token) override;

private:
    QPointer<link::TavrinLink> link_;
};

// The one place that talks to the notification permission and to push registration: while the desktop
// link is connected and understands native push, it asks for permission, registers for push and hands
// the device token to the desktop. Main thread only; lives as long as the process.
class NotificationDelegate {
public:
    NotificationDelegate(notifications::NotificationCenter& center, notifications::RemoteNotifications& remote)
        : center_(center), remote_(remote) {}
    ~NotificationDelegate();

    // Runs each time the scene is active with the link ready; cancelling `token` ends it quietly.
    Task<> registerOn(std::shared_ptr<PushLink> link, CancellationToken token);

    // The system's device token. Dropped while not authorized or when empty.
    void receivedDeviceToken(const QByteArray& token);

    bool authorized() const { return authorized_; }
    const std::optional<QByteArray>& token() const { return token_; }

private:
    notifications::NotificationCenter& center_;
    notifications::RemoteNotifications& remote_;
    std::weak_ptr<PushLink> pairedLink_;
    std::optional<QByteArray> token_;
    bool authorized_ = false;
    // Registration callbacks still due find it cancelled once the delegate is gone.
    CancellationSource alive_;
};

} // namespace tavrin::app
