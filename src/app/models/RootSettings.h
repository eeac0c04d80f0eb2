#pragma once

#include "Theme.h"
#include "files/TavrinFileEntry.h"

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

// The record of the file at `path`: its last path component and its file number, which tells it from a
// later file under the same name even when that one takes over its inode (see FileIdentity). None when
// the file's attributes cannot be read.
std::optional<PairingCubeFile> pairingCubeFileAt(const QString& path);

// Whether a file library entry is the saved pairing cube: a document whose name and file number match
// the stored record, while no saved cube photo is visible in Photos. A referenced file never is.
bool isPairingCube(const files::TavrinFileEntry::ID& id, const QByteArray& storedCubeFile, bool cubePhotoVisible);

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
