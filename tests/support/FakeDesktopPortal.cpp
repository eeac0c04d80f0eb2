/*
 * Stands in for the desktop portal by handling raw D-Bus messages for its object path and
 * everything below it. Each method call is unpacked, recorded and passed to onCall, and then
 * answered according to its interface from the chooser or opener answer. An answer is either an
 * error reply or a request handle, followed by a Response signal unless the request is to stay
 * open.
 */
#include "support/FakeDesktopPortal.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QFileInfo>
#include <QStringList>

namespace tavrin::test {
namespace {

const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kChooser = QStringLiteral("org.freedesktop.portal.FileChooser");
const QString kOpener = QStringLiteral("org.freedesktop.portal.OpenURI");
const QString kRequest = QStringLiteral("org.freedesktop.portal.Request");

// Maps inside a received message arrive as an undecoded QDBusArgument; unpacking them here lets
// tests read options as an ordinary map.
QVariant plain(const QVariant& value) {
    if (value.canConvert<QDBusArgument>()) {
        return qdbus_cast<QVariantMap>(value.value<QDBusArgument>());
    }
    return value;
}

} // namespace

// Code 0 means success in a portal response. It is written as unsigned because the signal's first
// argument has the D-Bus type u.
FakeDesktopPortal::Answer FakeDesktopPortal::picked(const QString& uri) {
    return {{}, {0U, QVariantMap{{QStringLiteral("uris"), QStringList{uri}}}}};
}

FakeDesktopPortal::Answer FakeDesktopPortal::code(uint code) {
    return {{}, {code, QVariantMap{}}};
}

bool FakeDesktopPortal::serveOn(QDBusConnection bus) {
    // SubPath also brings in calls to the request objects below the path, such as Close. The
    // object is registered before the name, so a client that sees the name finds something to talk
    // to.
    return bus.registerVirtualObject(kPath, this, QDBusConnection::SubPath) &&
           bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop"));
}

QString FakeDesktopPortal::introspect(const QString&) const {
    return {};
}

bool FakeDesktopPortal::handleMessage(const QDBusMessage& message, const QDBusConnection& connection) {
    if (message.type() != QDBusMessage::MethodCallMessage) {
        // False tells Qt that the message was not handled here.
        return false;
    }
    Call call{message.interface(), message.member(), message.path(), {}, {}};
    for (const QVariant& argument : message.arguments()) {
        call.arguments.push_back(plain(argument));
    }
    // The descriptor is the second argument, after the parent window, so a shorter call is
    // recorded without a path.
    if (call.interface == kOpener && call.method == QStringLiteral("OpenFile") && call.arguments.size() > 1) {
        const auto descriptor = call.arguments.at(1).value<QDBusUnixFileDescriptor>();
        // The link under /proc/self/fd names the file behind a descriptor, and it can be read only
        // while the descriptor is open.
        call.openedPath =
            QFileInfo(QStringLiteral("/proc/self/fd/%1").arg(descriptor.fileDescriptor())).symLinkTarget();
    }
    // Recorded before any reply is sent, so a caller that has its answer is already in the list.
    calls.push_back(call);
    if (onCall) {
        onCall(call);
    }
    // Options come last in the portal's methods; a last argument that is not a map gives an empty
    // one.
    const QVariantMap options = call.arguments.isEmpty() ? QVariantMap() : call.arguments.constLast().toMap();
    if (call.interface == kChooser && call.method == QStringLiteral("OpenFile")) {
        answer(message, connection, chooser, options);
    } else if (call.interface == kOpener) {
        answer(message, connection, opener, options);
    } else if (call.interface == kRequest && call.method == QStringLiteral("Close")) {
        connection.send(message.createReply());
    } else {
        connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"),
                                                 QStringLiteral("no such method")));
    }
    return true;
}

void FakeDesktopPortal::answer(const QDBusMessage& message, const QDBusConnection& connection,
                               const Answer& answer, const QVariantMap& options) {
    if (!answer.error.isEmpty()) {
        connection.send(message.createErrorReply(answer.error, QStringLiteral("the fake portal fails")));
        return;
    }
    // Builds the handle the way portal clients predict it: sender ":1.42" with token "t" becomes
    // "/request/1_42/t" below the portal's path.
    QString sender = message.service();
    sender.remove(0, 1).replace(u'.', u'_');
    const QString handle = kPath + QStringLiteral("/request/") + sender + u'/' +
                           options.value(QStringLiteral("handle_token")).toString();
    connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(handle))));
    if (answer.response.isEmpty()) {
        return;
    }
    // Sent after the reply that carries the handle, and to the caller alone.
    QDBusMessage response =
        QDBusMessage::createTargetedSignal(message.service(), handle, kRequest, QStringLiteral("Response"));
    response.setArguments(answer.response);
    connection.send(response);
}

} // namespace tavrin::test
