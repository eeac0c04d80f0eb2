#pragma once

#include "DraftClaims.h"
#include "platform/runtime/Async.h"
#include "platform/runtime/SerialExecutor.h"

#include <QImage>
#include <QString>
#include <QUuid>
#include <optional>
#include <vector>

namespace tavrin::photos {

// A photo taken with the in-app camera.
struct TavrinCapture {
    QUuid id;
    QImage image;
};

// Camera captures kept on disk until they are in the photo library, so each reaches it exactly once:
// one draft per capture, and a marker holding the identifier the library promised while it commits.
// Files are touched in order on the store's worker. Captures being saved right now are claimed, once
// per drafts folder whoever opens it, and restoring skips them.
class CameraDraftDisk {
public:
    static inline const QString directoryName = QStringLiteral("TavrinVaskCameraDrafts");
    // The single draft of earlier versions: only read, compared and deleted.
    static inline const QString legacyName = QStringLiteral("TavrinVaskCameraDraft.plist");

    // Drafts live in `supportFolder` (the application support folder).
    explicit CameraDraftDisk(const QString& supportFolder);

    // Every draft on disk that is not being saved, the legacy one first. Never fails: unreadable
    // files are skipped, and so are later files with an identifier already met.
    Task<std::vector<TavrinCapture>> restorePending();
    // Writes the capture's draft unless it is stored already. Throws CancellationError,
    // std::system_error for the disk, ImportFailure(UnsupportedFormat) when the image has no JPEG form.
    Task<> store(TavrinCapture capture, CancellationToken token = {});
    // Removes the draft and marker, and ends the capture's claim.
    Task<> discard(QUuid id);

    // Marks the capture as being saved: Taken, HeldElsewhere when it is already (through this object or
    // another), Unwritable when the folder cannot take a claim.
    Task<DraftClaims::Claim> claim(QUuid id);
    Task<> release(QUuid id);

    Task<std::optional<QString>> pendingAsset(QUuid id);
    Task<> clearPendingAsset(QUuid id);
    // Writes the marker from any thread (inside a library change); errors are ignored.
    void recordPendingAsset(const QString& localIdentifier, QUuid id) const;

    // Returns once the work asked of the disk so far has run: a draft being written is then on disk.
    void finishPosted() { worker_.waitForPosted(); }

    QString draftPath(QUuid id) const;
    QString markerPath(QUuid id) const;
    const QString& legacyPath() const { return legacyPath_; }

    // A draft file's bytes, and back (none when it does not decode).
    static QByteArray encodeDraft(QUuid id, const QByteArray& jpeg);
    static std::optional<std::pair<QUuid, QByteArray>> decodeDraft(const QByteArray& bytes);

private:
    std::optional<QUuid> legacyId() const;

    QString directory_;
    QString legacyPath_;
    DraftClaims claims_; // worker only
    SerialExecutor worker_{"camera-drafts"};
};

} // namespace tavrin::photos
