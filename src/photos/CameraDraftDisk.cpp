/*
 * Keeps camera captures as one property list per identifier, next to an optional marker file and a
 * claim. The tasks post their file work to one serial worker and await it, so the steps of one
 * never mix with those of another on the same object. Only the marker is written on the caller's
 * own thread. A save claims the capture, stores the draft, records the marker during the library
 * change, and a later discard removes all three.
 */
#include "CameraDraftDisk.h"

#include "ImportError.h"
#include "platform/coding/UuidText.h"
#include "platform/images/ImageBytes.h"
#include "platform/plist/Codec.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QSet>
#include <cerrno>
#include <system_error>

namespace tavrin::photos {
namespace {

std::optional<QByteArray> readFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    // An empty file gives an empty array, so no value means only that the file could not be
    // opened.
    return file.readAll();
}

bool writeAtomically(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    // QSaveFile writes to a temporary file and renames it in commit(), so a failed or interrupted
    // write leaves whatever was at the path before, never half a draft.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

} // namespace

// claims_ is built from directory_, so directory_ must stay declared before it in the class.
CameraDraftDisk::CameraDraftDisk(const QString& supportFolder)
    : directory_(QDir(supportFolder).filePath(directoryName)),
      legacyPath_(QDir(supportFolder).filePath(legacyName)), claims_(directory_) {}

QString CameraDraftDisk::draftPath(QUuid id) const {
    return QDir(directory_).filePath(coding::uuidText(id) + QStringLiteral(".plist"));
}

QString CameraDraftDisk::markerPath(QUuid id) const {
    return QDir(directory_).filePath(coding::uuidText(id) + QStringLiteral(".asset"));
}

QByteArray CameraDraftDisk::encodeDraft(QUuid id, const QByteArray& jpeg) {
    return plist::encodeBinary(
        plist::Dictionary{{QStringLiteral("id"), coding::uuidText(id)}, {QStringLiteral("jpeg"), jpeg}});
}

std::optional<std::pair<QUuid, QByteArray>> CameraDraftDisk::decodeDraft(const QByteArray& bytes) {
    const plist::DecodeResult decoded = plist::decode(bytes);
    const plist::Dictionary* root = decoded ? decoded.value().asDictionary() : nullptr;
    if (root == nullptr) {
        return std::nullopt;
    }
    const QString* id = root->string(QStringLiteral("id"));
    const QByteArray* jpeg = root->data(QStringLiteral("jpeg"));
    if (id == nullptr || jpeg == nullptr) {
        return std::nullopt;
    }
    const QUuid uuid = QUuid::fromString(*id);
    // fromString returns the null identifier for text that is no UUID; without this check, all
    // such drafts would share one identifier.
    if (uuid.isNull()) {
        return std::nullopt;
    }
    return std::pair{uuid, *jpeg};
}

std::optional<QUuid> CameraDraftDisk::legacyId() const {
    const auto bytes = readFile(legacyPath_);
    const auto draft = bytes ? decodeDraft(*bytes) : std::nullopt;
    return draft ? std::optional(draft->first) : std::nullopt;
}

Task<std::vector<TavrinCapture>> CameraDraftDisk::restorePending() {
    auto restoring = runOn(worker_, [this] {
        // The legacy path comes first, so its draft wins when a file in the folder carries the
        // same identifier. The name filter leaves out the .asset markers and .saving claims beside
        // the drafts.
        QStringList paths{legacyPath_};
        for (const QString& name : QDir(directory_).entryList({QStringLiteral("*.plist")}, QDir::Files)) {
            paths.append(QDir(directory_).filePath(name));
        }
        std::vector<TavrinCapture> captures;
        QSet<QUuid> seen;
        for (const QString& path : paths) {
            const auto bytes = readFile(path);
            const auto draft = bytes ? decodeDraft(*bytes) : std::nullopt;
            if (!draft || seen.contains(draft->first)) {
                continue;
            }
            seen.insert(draft->first);
            // A capture being saved now is not restored, or it would be saved twice.
            if (claims_.isClaimed(draft->first)) {
                continue;
            }
            QImage image = QImage::fromData(draft->second, "JPEG");
            if (!image.isNull()) {
                captures.push_back({draft->first, std::move(image)});
            }
        }
        return captures;
    });
    auto captures = co_await std::move(restoring);
    co_return captures;
}

Task<> CameraDraftDisk::store(TavrinCapture capture, CancellationToken token) {
    // Cancellation is looked at only here; once the work is posted, the write runs to its end.
    token.checkCancellation();
    auto storing = runOn(worker_, [this, capture = std::move(capture)] {
        if (!QDir().mkpath(directory_)) {
            // An error code of 0 would read as success, so EIO stands in when errno is not set.
            throw std::system_error(errno ? errno : EIO, std::generic_category(),
                                    "cannot create the drafts folder");
        }
        // Without a readable legacy draft legacyId() is empty and equals no identifier, so the
        // file check decides alone.
        if (legacyId() == capture.id || QFile::exists(draftPath(capture.id))) {
            return; // stored already; a draft is never rewritten
        }
        const QByteArray jpeg = images::encodedImage(capture.image, "JPEG", 96);
        if (jpeg.isEmpty()) {
            throw ImportFailure(ImportError::UnsupportedFormat);
        }
        if (!writeAtomically(draftPath(capture.id), encodeDraft(capture.id, jpeg))) {
            throw std::system_error(EIO, std::generic_category(), "cannot write the draft");
        }
    });
    co_await std::move(storing);
}

Task<> CameraDraftDisk::discard(QUuid id) {
    auto discarding = runOn(worker_, [this, id] {
        // The legacy file has one fixed name for whichever capture it holds, so its identifier is
        // compared first; removing it blindly could lose another capture's draft.
        if (legacyId() == id) {
            QFile::remove(legacyPath_);
        }
        QFile::remove(draftPath(id));
        QFile::remove(markerPath(id));
        // Released last, so the claim still covers the draft while its files go. Released first,
        // it would let another object on this folder restore the capture before the draft was
        // removed.
        claims_.release(id);
    });
    co_await std::move(discarding);
}

Task<DraftClaims::Claim> CameraDraftDisk::claim(QUuid id) {
    auto claiming = runOn(worker_, [this, id] { return claims_.claim(id); });
    const DraftClaims::Claim claimed = co_await std::move(claiming);
    co_return claimed;
}

Task<> CameraDraftDisk::release(QUuid id) {
    auto releasing = runOn(worker_, [this, id] { claims_.release(id); });
    co_await std::move(releasing);
}

Task<std::optional<QString>> CameraDraftDisk::pendingAsset(QUuid id) {
    auto reading = runOn(worker_, [this, id]() -> std::optional<QString> {
        const auto bytes = readFile(markerPath(id));
        return bytes ? std::optional(QString::fromUtf8(*bytes)) : std::nullopt;
    });
    auto identifier = co_await std::move(reading);
    co_return identifier;
}

Task<> CameraDraftDisk::clearPendingAsset(QUuid id) {
    // The draft and the claim stay. CaptureSaver calls this after a failed library change; a
    // marker left behind would make the next attempt look for an asset that was never added, and
    // refuse to go on without full access.
    auto clearing = runOn(worker_, [this, id] { QFile::remove(markerPath(id)); });
    co_await std::move(clearing);
}

void CameraDraftDisk::recordPendingAsset(const QString& localIdentifier, QUuid id) const {
    // Written directly instead of posted, so the marker is on disk when the library's change block
    // returns, ahead of the commit. This is possible off the worker because it reads only
    // directory_, which does not change after construction.
    writeAtomically(markerPath(id), localIdentifier.toUtf8());
}

} // namespace tavrin::photos
