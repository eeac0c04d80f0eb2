#pragma once

#include <QString>

namespace tavrin::app {

// Where the cube of a completed pairing was saved: a picture in Photos (`reused` when an earlier saved
// picture was found visible instead of saving anew), or a file of the file library.
struct SavedPairingCube {
    enum class Kind { Photos, Files };

    Kind kind = Kind::Photos;
    QString assetID;  // Photos
    bool reused = false;
    QString filePath; // Files

    static SavedPairingCube photos(QString assetID, bool reused) { return {Kind::Photos, std::move(assetID), reused, {}}; }
    static SavedPairingCube files(QString path) { return {Kind::Files, {}, false, std::move(path)}; }

    bool operator==(const SavedPairingCube&) const = default;
};

} // namespace tavrin::app
