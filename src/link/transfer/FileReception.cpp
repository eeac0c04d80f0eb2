/*
 * Builds each reception event from a default-constructed value and fills in just what its kind
 * needs, so the defaulted comparison, which covers unused fields too, sees the same defaults
 * there.
 */
#include "link/transfer/FileReception.h"

namespace tavrin::link {

FileReception FileReception::started(std::optional<double> at) {
    FileReception reception;
    reception.kind = Kind::Started;
    reception.startedAt = at;
    return reception;
}

FileReception FileReception::saved(QString name, Destination destination, std::optional<QString> assetID,
                                   std::optional<double> confirmationAt, bool final) {
    FileReception reception;
    reception.kind = Kind::Saved;
    reception.name = std::move(name);
    reception.destination = destination;
    reception.assetID = std::move(assetID);
    reception.confirmationAt = confirmationAt;
    reception.final = final;
    return reception;
}

// `destination` stays Files and `final` stays true here, even in mid-batch, so neither describes
// the refused photo.
FileReception FileReception::photoSaveFailed(QString name, bool permissionDenied) {
    FileReception reception;
    reception.kind = Kind::PhotoSaveFailed;
    reception.name = std::move(name);
    reception.permissionDenied = permissionDenied;
    return reception;
}

FileReception FileReception::interrupted(std::optional<StorageFailure> why) {
    FileReception reception;
    // The kind is not set: this relies on Interrupted being the struct's default.
    reception.storageFailure = why;
    return reception;
}

FileReception FileReception::interruptedByPhotoAccessChange() {
    FileReception reception;
    // This flag alone tells the event from a plain `interrupted()`, as `storageFailure` stays
    // empty in both.
    reception.photoAccessChanged = true;
    return reception;
}

} // namespace tavrin::link
