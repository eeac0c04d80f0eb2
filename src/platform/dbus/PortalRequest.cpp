/*
 * Sends one portal method call and turns whatever comes back into a single PortalOutcome. The
 * constructor listens on the predicted request path, then sends; replied() checks the call's
 * return and corrects the path, and responded() reads the actual answer. A call error, a vanished
 * portal and an answer can race, so they go through finish(), which lets the first one through.
 * handle_ is non-empty only while a request is being followed, and the destructor uses it to
 * decide whether to close.
 */
#include "platform/dbus/PortalRequest.h"

#include "platform/dbus/DesktopServicesLog.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QUuid>

namespace tavrin::dbus {
namespace {

QString requestInterface() {
    return QStringLiteral("org.freedesktop.portal.Request");
}

QString responseSignal() {
    return QStringLiteral("Response");
}

// Errors that mean nobody here serves the call, as against a portal that tried and failed.
bool meansUnavailable(const QString& error) {
    static const QStringList names{
        QStringLiteral("org.freedesktop.DBus.Error.ServiceUnknown"),
        QStringLiteral("org.freedesktop.DBus.Error.NameHasNoOwner"),
        QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"),
        QStringLiteral("org.freedesktop.DBus.Error.UnknownInterface"),
        QStringLiteral("org.freedesktop.DBus.Error.UnknownObject"),
        QStringLiteral("org.freedesktop.DBus.Error.Disconnected"),
    };
    return names.contains(error);
}

// The Request object's path the portal makes for a sender's handle token, so its answer can be heard
// before the call returns.
QString expectedHandle(const QDBusConnection& bus, const QString& token) {
    QString sender = bus.baseService();
    sender.remove(0, 1).replace(u'.', u'_'); // ":1.42" -> "1_42"
    return portalPath() + QStringLiteral("/request/") + sender + u'/' + token;
}

} // namespace

QString portalService() {
    return QStringLiteral("org.freedesktop.portal.Desktop");
}

QString portalPath() {
    return QStringLiteral("/org/freedesktop/portal/desktop");
}

PortalRequest::PortalRequest(QDBusConnection bus, Call call, Done done, QObject* parent)
    : QObject(parent), bus_(std::move(bus)), name_(call.interface.section(u'.', -1) + u'.' + call.method),
      portalGone_(portalService(), bus_, QDBusServiceWatcher::WatchForUnregistration),
      done_(std::move(done)) {
    if (!bus_.isConnected()) {
        // Queued, so that `done` does not run inside the constructor, before the caller holds the
        // request or start() has set dropWhenDone_.
        QMetaObject::invokeMethod(
            this,
            [this] {
                finish({PortalOutcome::Kind::Unavailable, PortalOutcome::kEnded, {}});
            },
            Qt::QueuedConnection);
        return;
    }
    connect(&portalGone_, &QDBusServiceWatcher::serviceUnregistered, this, [this] {
        finish({PortalOutcome::Kind::Failed, PortalOutcome::kEnded, {}});
    });
    // Hex digits without dashes, since a D-Bus object path element may hold only letters, digits
    // and underscores and the token becomes one. The 16 bytes give 32 digits.
    const QString token =
        QStringLiteral("tavrin_") + QString::fromLatin1(QUuid::createUuid().toRfc4122().toHex());
    // Must come before the call is sent: the Response signal can arrive ahead of the method's
    // reply and would be missed.
    follow(expectedHandle(bus_, token));
    call.options.insert(QStringLiteral("handle_token"), token);
    QDBusMessage message =
        QDBusMessage::createMethodCall(portalService(), portalPath(), call.interface, call.method);
    message.setArguments(call.arguments << call.options);
    // The watcher is a child of this request, so a dropped request hears no reply.
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(message), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, &PortalRequest::replied);
}

void PortalRequest::start(QDBusConnection bus, Call call, Done done, QObject* owner) {
    auto* request = new PortalRequest(std::move(bus), std::move(call), std::move(done), owner);
    request->dropWhenDone_ = true;
}

PortalRequest::~PortalRequest() {
    // finish() clears handle_, and without a bus it was never set, so Close goes out only for a
    // request still open.
    if (!finished_ && !handle_.isEmpty()) {
        bus_.send(QDBusMessage::createMethodCall(portalService(), handle_, requestInterface(),
                                                 QStringLiteral("Close")));
    }
    unfollow();
}

void PortalRequest::replied(QDBusPendingCallWatcher* watcher) {
    watcher->deleteLater();
    const QDBusMessage reply = watcher->reply();
    if (reply.type() == QDBusMessage::ErrorMessage) {
        const bool unavailable = meansUnavailable(reply.errorName());
        desktopServicesLog().warning("{} not available: {}", name_, reply.errorName());
        finish({unavailable ? PortalOutcome::Kind::Unavailable : PortalOutcome::Kind::Failed,
                PortalOutcome::kEnded,
                {}});
        return;
    }
    if (reply.signature() != QStringLiteral("o")) {
        desktopServicesLog().warning("{} answered \"{}\" instead of a request", name_, reply.signature());
        finish({PortalOutcome::Kind::Malformed, PortalOutcome::kEnded, {}});
        return;
    }
    // Older portals made their own path for the request.
    const QString handle = reply.arguments().constFirst().value<QDBusObjectPath>().path();
    // Once finished, handle_ is empty and differs from any real path; without the second test a
    // late reply would follow a request that has already answered.
    if (handle != handle_ && !finished_) {
        unfollow();
        follow(handle);
    }
}

void PortalRequest::responded(const QDBusMessage& message) {
    // With this signature there are exactly two arguments, a uint and a dictionary, so the at(0)
    // and at(1) below are in range.
    if (message.signature() != QStringLiteral("ua{sv}")) {
        desktopServicesLog().warning("{} responded \"{}\"", name_, message.signature());
        finish({PortalOutcome::Kind::Malformed, PortalOutcome::kEnded, {}});
        return;
    }
    const QList<QVariant> arguments = message.arguments();
    const uint code = arguments.at(0).toUInt();
    // Codes 0, 1 and 2 pass; 3 is already malformed.
    if (code > PortalOutcome::kEnded) {
        desktopServicesLog().warning("{} responded with code {}", name_, code);
        finish({PortalOutcome::Kind::Malformed, PortalOutcome::kEnded, {}});
        return;
    }
    finish({PortalOutcome::Kind::Response, code,
            qdbus_cast<QVariantMap>(arguments.at(1).value<QDBusArgument>())});
}

void PortalRequest::follow(const QString& handle) {
    handle_ = handle;
    bus_.connect(portalService(), handle_, requestInterface(), responseSignal(), this,
                 SLOT(responded(QDBusMessage)));
}

void PortalRequest::unfollow() {
    if (!handle_.isEmpty()) {
        bus_.disconnect(portalService(), handle_, requestInterface(), responseSignal(), this,
                        SLOT(responded(QDBusMessage)));
    }
}

void PortalRequest::finish(PortalOutcome outcome) {
    if (finished_) {
        return;
    }
    finished_ = true;
    unfollow();
    // Leaves the destructor with nothing to close or disconnect.
    handle_.clear();
    // Deferred rather than deleted here, because the calls up the stack are this object's own and
    // `done` has yet to run.
    if (dropWhenDone_) {
        deleteLater();
    }
    // The owner may drop this request from inside `done`.
    Done done = std::move(done_);
    // No member may be touched after this call.
    done(std::move(outcome));
}

} // namespace tavrin::dbus
