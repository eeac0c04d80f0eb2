/*
 * Wraps QtDBus method calls so that callers get a reply message or nothing, with no error to
 * handle. Both forms of call() test the connection, build the message with message(), send it
 * asynchronously and pass the answer through checked(), which logs failures. send() uses the same
 * message but drops it silently when the bus is down.
 */
#include "platform/dbus/DesktopService.h"

#include "platform/dbus/DesktopServicesLog.h"
#include "platform/runtime/MainThread.h"

#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QPointer>
#include <qcoro/qcorodbuspendingcall.h>

namespace tavrin::dbus {
namespace {

// Takes the name as an argument because it runs when the reply arrives, when the service that made
// the call may be gone. Any type but ReplyMessage, error or invalid, becomes nothing.
std::optional<QDBusMessage> checked(const QString& name, const QDBusMessage& reply) {
    if (reply.type() != QDBusMessage::ReplyMessage) {
        desktopServicesLog().warning("{} not available: {}", name, reply.errorName());
        return std::nullopt;
    }
    return reply;
}

} // namespace

DesktopService::DesktopService(QDBusConnection bus, ServiceAddress address, QString name)
    : bus_(std::move(bus)), address_(std::move(address)), name_(std::move(name)) {}

void DesktopService::reportMissingBus() const {
    if (!missingBusReported_) {
        missingBusReported_ = true;
        desktopServicesLog().warning("{} not available: no D-Bus session bus", name_);
    }
}

Task<std::optional<QDBusMessage>> DesktopService::call(QString method, QList<QVariant> arguments) const {
    if (!bus_.isConnected()) {
        reportMissingBus();
        co_return std::nullopt;
    }
    const QString name = name_; // this service may be gone when the reply comes
    const QDBusPendingCall pending = bus_.asyncCall(message(method, arguments));
    const QDBusMessage reply = co_await pending;
    co_return checked(name, reply);
}

void DesktopService::call(QObject* context, const QString& method, const QList<QVariant>& arguments,
                          std::function<void(std::optional<QDBusMessage>)> done) const {
    if (!bus_.isConnected()) {
        reportMissingBus();
        // Posted even though the outcome is known, so `done` does not run inside call(); the
        // QPointer stops it if `context` dies first.
        postToMain([context = QPointer<QObject>(context), done = std::move(done)] {
            if (context) {
                done(std::nullopt);
            }
        });
        return;
    }
    // The watcher is a child of `context`, so it dies with it and `done` is dropped unrun.
    // `context` must not be null here.
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(message(method, arguments)), context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
                     [name = name_, done = std::move(done)](QDBusPendingCallWatcher* finished) {
                         finished->deleteLater();
                         done(checked(name, finished->reply()));
                     });
}

void DesktopService::send(const QString& method, const QList<QVariant>& arguments) const {
    if (bus_.isConnected()) {
        bus_.send(message(method, arguments));
    }
}

QDBusMessage DesktopService::message(const QString& method, const QList<QVariant>& arguments) const {
    QDBusMessage call = QDBusMessage::createMethodCall(address_.service, address_.path, address_.interface, method);
    call.setArguments(arguments);
    return call;
}

} // namespace tavrin::dbus
