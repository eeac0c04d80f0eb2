#pragma once

#include "files/FileLibraryStore.h"
#include "files/OperationCancellation.h"
#include "files/TavrinFileAccess.h"
#include "files/TavrinTransferSource.h"

#include <QString>
#include <utility>

namespace tavrin::files {

// Makes entries ready to be previewed or sent. An outside file is sent from a copy taken now, in its own
// folder under the staging folder ("<UUID>/<name>"), which goes when the source is released or when
// preparing fails. Cancelling ends a coordination still waiting with CancellationError.
class TransferStaging {
public:
    TransferStaging(FileLibraryStore& store, QString transferDirectory)
        : store_(store), transferDirectory_(std::move(transferDirectory)) {}

    // Removes what a run that ended left in the staging folder; copies that a source of any program still
    // holds stay.
    void clear();

    // Opens an entry and has the content of an outside file present; keep the access while it is shown.
    FileAccessPtr preparePreview(const TavrinFileEntry::ID& id, const OperationCancellation& cancellation);
    // A document itself, or a staged copy of an outside file.
    TransferSourcePtr prepareTransfer(const TavrinFileEntry::ID& id,
                                      const OperationCancellation& cancellation);

private:
    // A new folder for one copy, claimed.
    std::pair<QString, FileDescriptor> claimedFolder() const;

    FileLibraryStore& store_;
    QString transferDirectory_;
};

} // namespace tavrin::files
