/*
 * Turns one reception event into the line the peer prints. The inner function picks the words from
 * the event's kind and, for a failure, from the details the event carries; the public one puts the
 * caller's prefix in front.
 */
#include "ReceptionLine.h"

namespace tavrin::peer {
namespace {

QString withoutPrefix(const link::FileReception& event) {
    switch (event.kind) {
    case link::FileReception::Kind::Started:
        return QStringLiteral("receiving");
    case link::FileReception::Kind::Saved:
        return QStringLiteral("received: %1").arg(event.name);
    case link::FileReception::Kind::PhotoSaveFailed:
        return event.permissionDenied
                   // Receiving into the library takes both levels of access, as on the phone.
                   ? QStringLiteral("reception failed: %1: adding to the photo library is not allowed (allow it "
                                    "with tavrin-photos --data DIR access read-write authorized, and the same "
                                    "for add-only)")
                         .arg(event.name)
                   : QStringLiteral("reception failed: %1: the photo library refused it").arg(event.name);
    case link::FileReception::Kind::Interrupted:
        // The order decides which cause is named: a storage failure wins over a change of Photos
        // access, and with neither set the general wording below is used.
        if (event.storageFailure) {
            return QStringLiteral("reception failed: the file could not be saved: %1")
                .arg(link::description(*event.storageFailure));
        }
        if (event.photoAccessChanged) {
            return QStringLiteral("reception interrupted: Photos access changed here, which restarts the link");
        }
        return QStringLiteral("reception interrupted: the peer stopped sending or the connection ended");
    }
    // Every case above returns, so this is for a kind outside them; the printed line is then the
    // prefix alone.
    return {};
}

} // namespace

QString receptionLine(const link::FileReception& event, const QString& prefix) {
    return prefix + withoutPrefix(event);
}

} // namespace tavrin::peer
