#pragma once

#include "link/transfer/StorageFailure.h"

#include <QString>
#include <optional>

namespace tavrin::link {

// Where a received file went, and with it the tab that shows its arrival.
enum class Destination { Files, Photos };

// One event of a file reception.
struct FileReception {
    enum class Kind {
        Started,         // a header was accepted
        Saved,           // a file was stored
        PhotoSaveFailed, // a photo was refused by the photo library; nothing was stored
        Interrupted,     // the file or the batch was abandoned
    };

    Kind kind = Kind::Interrupted;
    std::optional<double> startedAt;              // Started: release time of the peer's matching preview
    QString name;                                 // Saved, PhotoSaveFailed: the stored (or safe) name
    Destination destination = Destination::Files; // Saved
    std::optional<QString> assetID;               // Saved to photos
    std::optional<double> confirmationAt;         // Saved: the confirmation time announced to the sender
    bool final = true;                            // Saved: whether it closed its batch
    bool permissionDenied = false;                // PhotoSaveFailed
    // Interrupted because this device could not write or place the file; nothing when the peer or the
    // connection ended it.
    std::optional<StorageFailure> storageFailure;
    // Interrupted because this device restarted its link when Photos access changed.
    bool photoAccessChanged = false;

    static FileReception started(std::optional<double> at);
    static FileReception saved(QString name, Destination destination, std::optional<QString> assetID,
                               std::optional<double> confirmationAt, bool final);
    static FileReception photoSaveFailed(QString name, bool permissionDenied);
    static FileReception interrupted(std::optional<StorageFailure> why = std::nullopt);
    static FileReception interruptedByPhotoAccessChange();

    bool operator==(const FileReception&) const = default;
};

} // namespace tavrin::link
