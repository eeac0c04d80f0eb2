/*
 * Opens library entries for showing or sending, using documents in place and reaching outside
 * files through a coordinated read. A file to be sent is copied into a newly claimed folder, which
 * then belongs to the returned source. The claim has to come before the copy, since clear() sweeps
 * folders that are unclaimed.
 */
#include "TransferStaging.h"

#include "files/FileName.h"
#include "files/FileSystem.h"
#include "files/TavrinFileLibraryError.h"
#include "platform/coding/UuidText.h"
#include "platform/runtime/ClaimedFolder.h"

#include <QUuid>
#include <cerrno>

namespace tavrin::files {

void TransferStaging::clear() {
    removeUnclaimedFolders(transferDirectory_, QString());
}

FileAccessPtr TransferStaging::preparePreview(const TavrinFileEntry::ID& id,
                                              const OperationCancellation& cancellation) {
    FileAccessPtr access = store_.access(id);
    // The metadata is dropped, as the read is made only for its effect; documents skip it.
    if (access->isExternal()) {
        // Reading the metadata with content options makes a provider bring the file here.
        access->coordinatedRead().read(
            access->path(), ReadingOptions::None, cancellation,
            [](const QString& handed) { TavrinFileEntry::Metadata::read(handed); });
    }
    return access;
}

std::pair<QString, FileDescriptor> TransferStaging::claimedFolder() const {
    // Another name is tried only when another program's sweep took the folder before its claim.
    constexpr int kAttempts = 3;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const QString folder = transferDirectory_ + u'/' + coding::uuidText(QUuid::createUuid());
        makeFolders(folder, 0700);
        // An invalid claim leads to a fresh UUID, never to a second try at the same folder.
        if (FileDescriptor claim = claimFolder(folder); claim.valid()) {
            return {folder, std::move(claim)};
        }
    }
    throw FileFailure::system(EBUSY);
}

TransferSourcePtr TransferStaging::prepareTransfer(const TavrinFileEntry::ID& id,
                                                   const OperationCancellation& cancellation) {
    const FileAccessPtr access = store_.access(id);
    if (!access->isExternal()) {
        // The source keeps the access, so the read path stays usable, and has no cleanup folder,
        // so releasing it deletes nothing.
        return std::make_shared<TavrinTransferSource>(access->readPath(), std::nullopt, FileDescriptor(), access);
    }
    auto [folder, claim] = claimedFolder();
    const QString copy = folder + u'/' + lastPathComponent(access->path());
    // Owns the folder from here on, so any failure below removes it.
    auto source = std::make_shared<TavrinTransferSource>(copy, folder, std::move(claim));
    // The copy is taken from the path the coordinator hands over, which need not be the entry's
    // own.
    access->coordinatedRead().read(access->path(), ReadingOptions::None, cancellation,
                                   [&copy](const QString& handed) { copyFile(handed, copy); });
    return source;
}

} // namespace tavrin::files
