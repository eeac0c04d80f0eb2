#pragma once

#include "Theme.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>

namespace tavrin {
class Defaults;
}

namespace tavrin::app {

// The saved pairing cube file, stored as JSON {"name": ..., "fileNumber": ...}.
struct PairingCubeFile {
    QString name;
    std::uint64_t fileNumber = 0;
    bool operator==(const PairingCubeFile&) const = default;
};

QByteArray encodePairingCubeFile(const PairingCubeFile& file);
// Nothing unless the data is an object with a string "name" and a whole, non-negative "fileNumber".
std::optional<PairingCubeFile> decodePairingCubeFile(const QByteArray& json);

// The root's stored settings in the user defaults, under the keys the Settings application and the
// earlier versions know. Missing values read as auto, false and empty.
class RootSettings {
public:
    explicit RootSettings(Defaults& defaults) : defaults_(defaults) {}

    Theme theme() const;
    void setTheme(Theme theme);
    bool hasSeenPairingCube() const;
    void setHasSeenPairingCube(bool seen);
    QString pairingCubeAssetID() const;
    void setPairingCubeAssetID(const QString& id);
    QByteArray pairingCubeFile() const;
    void setPairingCubeFile(const QByteArray& json);
    bool pendingPairingCubeSave() const;
    void setPendingPairingCubeSave(bool pending);

private:
    Defaults& defaults_;
};

} // namespace tavrin::app
