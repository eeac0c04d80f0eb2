/*
 * Obtains the push permission and passes the device token to the desktop link. A registration
 * settles the permission first, hands over a token already known, and then asks the system for
 * one, which arrives later through a callback and goes to the link registered last.
 */
#include "NotificationDelegate.h"

#include "app/AppLog.h"
#include "link/core/TavrinLink.h"
#include "platform/notifications/NotificationCenter.h"

namespace tavrin::app {

using notifications::AuthorizationStatus;

LinkPushLink::LinkPushLink(link::TavrinLink& link) : link_(&link) {}

bool LinkPushLink::readyForNativePush() const {
    // The QPointer turns null when the link object is destroyed, so it is tested before each use.
    return link_ && link_->status() == link::Status::Connected && link_->capabilities().nativePush;
}

void LinkPushLink::updateNativePush(const std::optional<QByteArray>& token) {
    if (link_) {
        link_->updateNativePush(token);
    }
}

NotificationDelegate::~NotificationDelegate() { alive_.cancel(); }

Task<> NotificationDelegate::registerOn(std::shared_ptr<PushLink> link, CancellationToken token) {
    if (!link->readyForNativePush()) {
        co_return;
    }
    // Stored before the first suspension, so a device token arriving meanwhile already goes to
    // this link. The weak pointer does not keep the link alive.
    pairedLink_ = link;
    const AuthorizationStatus status = co_await center_.authorizationStatus();
    if (token.isCancelled()) {
        co_return;
    }
    bool granted = false;
    switch (status) {
    case AuthorizationStatus::authorized:
    case AuthorizationStatus::provisional:
    case AuthorizationStatus::ephemeral:
        granted = true;
        break;
    case AuthorizationStatus::denied:
        break;
    case AuthorizationStatus::notDetermined:
        try {
            granted = co_await center_.requestAuthorization({.alert = true, .sound = true});
        } catch (const notifications::AuthorizationFailure&) {
            co_return; // the next registration asks again
        }
        break;
    // An unknown status leaves the stored permission and token untouched.
    default:
        co_return;
    }
    // The link may have gone while the system asked.
    if (token.isCancelled() || !link->readyForNativePush()) {
        co_return;
    }
    // Must be set before registering below, because receivedDeviceToken() drops tokens while it is
    // false.
    authorized_ = granted;
    if (!granted) {
        // Forgetting the token keeps a later grant from handing over the old one before the system
        // supplies another.
        token_.reset();
        link->updateNativePush(std::nullopt);
        co_return;
    }
    if (token_) {
        link->updateNativePush(token_);
    }
    // The callback follows the delegate's lifetime, not the caller's token, so cancelling this
    // task later does not discard a device token still on its way.
    const CancellationToken alive = alive_.token();
    remote_.registerForRemoteNotifications(
        [this, alive](QByteArray deviceToken) {
            if (!alive.isCancelled()) {
                receivedDeviceToken(deviceToken);
            }
        },
        [](notifications::RegistrationError error) {
            qCCritical(lcNotifications, "Push registration failed (%ld)", error.code);
        });
}

void NotificationDelegate::receivedDeviceToken(const QByteArray& token) {
    if (!authorized_ || token.isEmpty()) {
        return;
    }
    token_ = token;
    if (const auto link = pairedLink_.lock()) {
        link->updateNativePush(token_);
    }
}

} // namespace tavrin::app
