#include "TransferStaging.h"

#include "files/FileName.h"
#include "files/FileSystem.h"
#include "platform/coding/UuidText.h"

#include <QUuid>

namespace tavrin::files {

void TransferStaging::clear() {
    removeTree(transferDirectory_);
}

FileAccessPtr TransferStaging::preparePreview(const TavrinFileEntry::ID& id,
                                              const OperationCancellation& cancellation) {
    FileAccessPtr access = store_.access(id);
    if (access->isExternal()) {
        // Reading the metadata with content options makes a provider bring the file here.
        access->coordinatedRead().read(
            access->path(), ReadingOptions::None, cancellation,
            [](const QString& handed) { TavrinFileEntry::Metadata::read(handed); });
    }
    return access;
}

TransferSourcePtr TransferStaging::prepareTransfer(const TavrinFileEntry::ID& id,
                                                   const OperationCancellation& cancellation) {
    const FileAccessPtr access = store_.access(id);
    if (!access->isExternal()) {
        return std::make_shared<TavrinTransferSource>(access->path(), std::nullopt);
    }
    const QString folder = transferDirectory_ + u'/' + coding::uuidText(QUuid::createUuid());
    makeFolders(folder, 0700);
    const QString copy = folder + u'/' + lastPathComponent(access->path());
    // Owns the folder from here on, so any failure below removes it.
    auto source = std::make_shared<TavrinTransferSource>(copy, folder);
    access->coordinatedRead().read(access->path(), ReadingOptions::None, cancellation,
                                   [&copy](const QString& handed) { copyFile(handed, copy); });
    return source;
}

} // namespace tavrin::files
