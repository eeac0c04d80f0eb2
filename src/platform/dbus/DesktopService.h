#pragma once

#include "platform/runtime/Async.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>

namespace tavrin::dbus {

// Where one object of a desktop service lives on a bus.
struct ServiceAddress {
    QString service;   // "org.freedesktop.Notifications"
    QString path;      // "/org/freedesktop/Notifications"
    QString interface; // "org.freedesktop.Notifications"
};

// Calls one desktop service over D-Bus without blocking. A missing service or an error reply is logged
// once per call as "<name> not available: <why>", a missing bus (which never comes later) at the first
// call only, and handed back as nothing, so callers carry on without it (there is no session bus in
// CI). Main thread only.
class DesktopService {
public:
    // `name` is what the log calls it ("Notifications", "Screen saver").
    DesktopService(QDBusConnection bus, ServiceAddress address, QString name);

    // The reply, or nothing when it failed (already logged).
    Task<std::optional<QDBusMessage>> call(QString method, QList<QVariant> arguments) const;
    // The same with a callback, run on a later main-thread turn and never once `context` is gone.
    void call(QObject* context, const QString& method, const QList<QVariant>& arguments,
              std::function<void(std::optional<QDBusMessage>)> done) const;

    // Sends without waiting for an answer; for the last word of an owner going away.
    void send(const QString& method, const QList<QVariant>& arguments) const;

private:
    QDBusMessage message(const QString& method, const QList<QVariant>& arguments) const;
    void reportMissingBus() const;

    QDBusConnection bus_;
    ServiceAddress address_;
    QString name_;
    mutable bool missingBusReported_ = false;
};

} // namespace tavrin::dbus
