#pragma once

#include "platform/settings/Device.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace tavrin::link {

inline constexpr int kMaxDisplayNameBytes = 256;

// A device name as it travels in name frames: valid UTF-8 of 1 to 256 bytes, not blank, and free of
// control and format characters. The name is kept exactly as sent (no trimming).
std::optional<QString> decodeDisplayName(const QByteArray& utf8);
bool isValidDisplayName(const QString& name);

// The marketing name of a phone by its hardware identifier, or nothing for an unknown identifier.
std::optional<QString> modelName(const QString& machineIdentifier);

// The name this device announces to its peers: its own name unless that is just the model word, else the
// model's marketing name, else the localized model, else "iPhone".
QString localDeviceDisplayName(const DeviceIdentity& device);

} // namespace tavrin::link
