/*
 * Takes a web push registration from a setup URL, relays it to the desktop and reports the result
 * as a message or a toast. The user's choice opens a time window, a URL received within it becomes
 * the pending request, and relayStep() then polls the link until an answer or the deadline ends
 * the request through finish(). A fresh id per request ties the answer to it.
 */
#include "NotificationSetup.h"

#include "app/AppLog.h"
#include "link/core/TavrinLink.h"
#include "platform/settings/Bundle.h"

namespace tavrin::app {

namespace {

// Maps the URL-safe alphabet to the standard one and restores dropped padding. Six characters get
// two pads and decode to four bytes; five would need three pads and are refused.
std::optional<QByteArray> decodeBase64Url(QByteArray text) {
    text.replace('-', '+').replace('_', '/');
    while (text.size() % 4 != 0) {
        text.append('=');
    }
    // One character short of a group cannot be base64, whatever the decoder makes of three pads.
    if (text.endsWith("===")) {
        return std::nullopt;
    }
    // Aborting on errors refuses a text with foreign characters; the decoder's default would skip
    // them.
    auto decoded = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) {
        return std::nullopt;
    }
    return *decoded;
}
} // namespace

std::optional<QByteArray> notificationRegistration(const QUrl& url) {
    // Accepts only the bare form of scheme, host and fragment; even a path of a single slash is
    // refused.
    if (!url.isValid() || url.scheme() != QLatin1String("tavrin-vask") ||
        url.host() != QLatin1String("notifications") || !url.userInfo().isEmpty() ||
        url.authority() != QLatin1String("notifications") || url.port() != -1 || !url.path().isEmpty() ||
        url.hasQuery() || !url.hasFragment()) {
        return std::nullopt;
    }
    // The fully encoded form is plain ASCII, so Latin-1 loses nothing. Its length is checked
    // before any decoding is done.
    const QByteArray fragment = url.fragment(QUrl::FullyEncoded).toLatin1();
    if (fragment.size() > kMaximumRegistrationCharacters) {
        return std::nullopt;
    }
    auto data = decodeBase64Url(fragment);
    // An empty fragment passes hasFragment() and is refused here.
    if (!data || data->isEmpty() || data->size() > kMaximumRegistrationBytes) {
        return std::nullopt;
    }
    return data;
}

QUrl notificationWebApp(const Bundle& bundle) {
    const auto configured = bundle.infoString(QString::fromLatin1(kNotificationWebAppKey));
    if (configured) {
        // Strict mode makes a malformed address invalid, where the tolerant default would try to
        // repair it.
        const QUrl url(*configured, QUrl::StrictMode);
        if (url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty() &&
            url.userInfo().isEmpty()) {
            return url;
        }
        qCWarning(lcNotifications).noquote() << "Ignored the notification web application address" << *configured
                                             << "(not an https address)";
    }
    return QUrl(QString::fromLatin1(kDefaultNotificationWebApp));
}

bool LinkRegistrationRelay::isConnected() const { return link_.status() == link::Status::Connected; }

bool LinkRegistrationRelay::supportsWebPushSetup() const { return link_.capabilities().webPushSetup; }

bool LinkRegistrationRelay::send(const QUuid& id, const QByteArray& data) {
    return link_.sendWebPushRegistration(id, data);
}

NotificationSetup::NotificationSetup(Scheduler& scheduler, RegistrationRelay& relay,
                                     std::function<void(const QString&)> announce)
    : scheduler_(scheduler), relay_(relay), announce_(std::move(announce)) {}

void NotificationSetup::userChoseSetUp() {
    userWindowEnd_ = scheduler_.clock().continuousTime() + kUserWindowSeconds;
}

void NotificationSetup::receiveUrl(const QUrl& url) {
    auto data = notificationRegistration(url);
    if (!data) {
        return;
    }
    // Arriving exactly at the window's end is too late. A URL does not use the window up, so a
    // failed attempt can be repeated until it ends.
    if (!userWindowEnd_ || scheduler_.clock().continuousTime() >= *userWindowEnd_) {
        qCWarning(lcNotifications) << "Ignored a notification setup the user did not start here";
        return;
    }
    toastWork_.cancel();
    message_.reset();
    toast_.reset();
    pending_ = NotificationSetupRequest{QUuid::createUuid(), std::move(*data)};
    // Fixed once per request; losing the link and sending again does not extend it.
    deadline_ = scheduler_.clock().continuousTime() + kAnswerTimeoutSeconds;
    sent_ = false;
    relayWork_.cancel();
    changed();
    relayStep();
}

void NotificationSetup::relayStep() {
    if (relay_.isConnected()) {
        if (!relay_.supportsWebPushSetup()) {
            finish(QStringLiteral("Update Tavrin on your Mac, then try again."));
            return;
        }
        if (!sent_) {
            // A failed send leaves this false, so the next poll tries again. After a successful
            // one, polling goes on to notice a lost link or the deadline.
            sent_ = relay_.send(pending_->id, pending_->data);
        }
    } else {
        // Sent again once the link is back: the desktop may never have seen it.
        sent_ = false;
    }
    relayWork_ = scheduler_.after(kPollSeconds, [this] {
        // Checked only at polls, so the timeout is noticed at the first one at or after the
        // deadline.
        if (scheduler_.clock().continuousTime() >= deadline_) {
            finish(QStringLiteral("Open Tavrin on your paired Mac and connect both devices to the same "
                                  "network, then try again."));
            return;
        }
        relayStep();
    });
}

void NotificationSetup::finish(std::optional<QString> message) {
    // The next poll must not run once pending_ is empty, because relayStep() dereferences it
    // unchecked.
    relayWork_.cancel();
    pending_.reset();
    message_ = std::move(message);
    changed();
}

void NotificationSetup::receiveAnswer(const QUuid& id, bool accepted) {
    // Ignores answers to a replaced, timed-out or already answered request.
    if (!pending_ || pending_->id != id) {
        return;
    }
    if (!accepted) {
        finish(QStringLiteral("Couldn’t connect. In the Tavrin web app, turn off notifications and enable "
                              "them again."));
        return;
    }
    // Success closes the window, so another URL needs a new choice by the user.
    userWindowEnd_.reset();
    // Set before finish(), so its single notification shows the request ended and the toast
    // present together.
    toast_ = id;
    finish(std::nullopt);
    toastWork_ = scheduler_.after(kToastSeconds, [this] {
        toast_.reset();
        changed();
    });
    if (announce_) {
        announce_(QStringLiteral("Notifications are on"));
    }
}

void NotificationSetup::dismissMessage() {
    if (message_) {
        message_.reset();
        changed();
    }
}

void NotificationSetup::changed() {
    if (onChanged) {
        onChanged();
    }
}

} // namespace tavrin::app
