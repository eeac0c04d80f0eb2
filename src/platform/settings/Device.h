#pragma once

#include <QString>

namespace tavrin {

class Defaults;

// What the device says about itself to a peer.
struct DeviceIdentity {
    QString name;           // the user-visible device name
    QString model;          // "iPhone"
    QString localizedModel; // "iPhone"
    QString machine;        // the hardware identifier, from uname(2)

    bool operator==(const DeviceIdentity&) const = default;
};

class Device {
public:
    // Defaults key that, when set to a non-empty string, names the device instead of the host name.
    static QString nameDefaultsKey() { return QStringLiteral("deviceName"); }

    // This machine's identity: the name from `defaults` or the host name, and uname's machine.
    static DeviceIdentity current(const Defaults* defaults);
};

} // namespace tavrin
