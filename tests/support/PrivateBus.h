#pragma once

#include "support/TestFolder.h"

#include <QDBusConnection>
#include <QProcess>
#include <QString>

namespace tavrin::test {

// A D-Bus daemon of this test's own, on a socket in a temporary folder, with two connections to it:
// one for the code under test and one where a test registers a fake desktop service.
class PrivateBus {
public:
    PrivateBus();
    ~PrivateBus();
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    bool started() const { return client_.isConnected() && service_.isConnected(); }
    QDBusConnection client() const { return client_; }
    QDBusConnection service() const { return service_; }

private:
    TestFolder folder_;
    QProcess daemon_;
    QString clientName_;
    QString serviceName_;
    QDBusConnection client_;
    QDBusConnection service_;
};

// A connection that is not connected to any bus, as where there is no session bus.
QDBusConnection missingBus();

} // namespace tavrin::test
