/*
 * Starts a dbus-daemon on a socket in the test's folder and opens two separately named connections
 * to the address it prints. When the daemon does not start or prints nothing, both connections
 * stay unconnected and started() is false.
 */
#include "support/PrivateBus.h"

#include <QUuid>

namespace tavrin::test {
namespace {

// Qt keeps connections by name for the whole process, so a random part stops two buses from
// sharing one.
QString uniqueName(const char* role) {
    return QStringLiteral("test-%1-%2").arg(QLatin1String(role), QUuid::createUuid().toString(QUuid::WithoutBraces));
}

} // namespace

PrivateBus::PrivateBus()
    : clientName_(uniqueName("client")), serviceName_(uniqueName("service")),
      client_(QDBusConnection(clientName_)), service_(QDBusConnection(serviceName_)) {
    const QString address = QStringLiteral("unix:path=%1").arg(folder_.file(QStringLiteral("bus")));
    daemon_.start(QStringLiteral("dbus-daemon"),
                  {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                   QStringLiteral("--print-address=1"), QStringLiteral("--address=") + address});
    // The printed address doubles as the sign that the daemon is ready for connections.
    if (!daemon_.waitForStarted() || !daemon_.waitForReadyRead()) {
        return;
    }
    const QString printed = QString::fromUtf8(daemon_.readLine()).trimmed();
    client_ = QDBusConnection::connectToBus(printed, clientName_);
    service_ = QDBusConnection::connectToBus(printed, serviceName_);
}

PrivateBus::~PrivateBus() {
    // Both names are dropped from Qt's list before the daemon is stopped.
    QDBusConnection::disconnectFromBus(clientName_);
    QDBusConnection::disconnectFromBus(serviceName_);
    daemon_.terminate();
    daemon_.waitForFinished();
}

QDBusConnection missingBus() {
    const QString name = uniqueName("missing");
    // Nothing listens on a socket in a folder that does not exist.
    return QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/tavrin-vask/bus"), name);
}

} // namespace tavrin::test
