#include "platform/idletimer/ScreenSaverIdleTimer.h"

#include "platform/runtime/Log.h"

namespace tavrin::idletimer {
namespace {

const Logger& log() {
    static const Logger logger("local.tavrin-vask", "IdleTimer");
    return logger;
}

} // namespace

ScreenSaverIdleTimer::ScreenSaverIdleTimer(QDBusConnection bus, QString appName, QObject* parent)
    : QObject(parent), service_(std::move(bus), address(), QStringLiteral("Screen saver")),
      appName_(std::move(appName)) {}

ScreenSaverIdleTimer::~ScreenSaverIdleTimer() {
    // An inhibition still on its way ends with our bus connection, as the screen saver ties it to it.
    if (cookie_) {
        service_.send(QStringLiteral("UnInhibit"), {QVariant::fromValue(*cookie_)});
    }
}

dbus::ServiceAddress ScreenSaverIdleTimer::address() {
    return {QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("/org/freedesktop/ScreenSaver"),
            QStringLiteral("org.freedesktop.ScreenSaver")};
}

void ScreenSaverIdleTimer::setDisabled(bool disabled) {
    if (disabled == wanted_) {
        return;
    }
    wanted_ = disabled;
    if (disabled) {
        ++requests_;
    } else {
        unavailable_ = false;
    }
    reconcile();
}

void ScreenSaverIdleTimer::reconcile() {
    if (calling_) {
        return;
    }
    if (wanted_ && !cookie_ && !unavailable_) {
        calling_ = true;
        service_.call(this, QStringLiteral("Inhibit"),
                      {appName_, QStringLiteral("Transferring between devices")},
                      [this, request = requests_](std::optional<QDBusMessage> reply) {
                          inhibited(std::move(reply), request);
                      });
    } else if (!wanted_ && cookie_) {
        calling_ = true;
        service_.call(this, QStringLiteral("UnInhibit"), {QVariant::fromValue(*cookie_)},
                      [this](const std::optional<QDBusMessage>&) { released(); });
    }
}

void ScreenSaverIdleTimer::inhibited(std::optional<QDBusMessage> reply, int request) {
    calling_ = false;
    const QList<QVariant> values = reply ? reply->arguments() : QList<QVariant>();
    if (values.size() != 1 || values.front().userType() != QMetaType::UInt) {
        if (reply) {
            log().warning("Screen saver not available: unexpected answer to Inhibit");
        }
        // Enabled and disabled again meanwhile: that is a new request, worth one more try.
        unavailable_ = request == requests_;
        reconcile();
        return;
    }
    cookie_ = values.front().toUInt();
    log().info("Screen kept awake");
    Q_EMIT inhibitingChanged();
    reconcile();
}

void ScreenSaverIdleTimer::released() {
    // Whatever the answer, the inhibition is over: a screen saver that no longer answers holds none.
    calling_ = false;
    cookie_.reset();
    log().info("Screen may sleep again");
    Q_EMIT inhibitingChanged();
    reconcile();
}

} // namespace tavrin::idletimer
