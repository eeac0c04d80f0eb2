#pragma once

#include "files/TavrinFileAccess.h"
#include "platform/runtime/Descriptors.h"

#include <QString>
#include <memory>
#include <optional>

namespace tavrin::files {

// A file prepared for sending, readable for as long as the source lives: a document itself, or a copy
// of an outside file in its own staging folder, which goes with the last holder (on any thread). The
// folder's claim (claimFolder) is held until then, so that no other program's library sweeps it away.
class TavrinTransferSource {
public:
    TavrinTransferSource(QString path, std::optional<QString> cleanup, FileDescriptor claim = FileDescriptor(),
                         FileAccessPtr opening = {})
        : path_(std::move(path)), cleanup_(std::move(cleanup)), claim_(std::move(claim)),
          opening_(std::move(opening)) {}
    TavrinTransferSource(const TavrinTransferSource&) = delete;
    TavrinTransferSource& operator=(const TavrinTransferSource&) = delete;
    ~TavrinTransferSource();

    const QString& path() const { return path_; }
    // The staging folder removed on release; none for documents.
    const std::optional<QString>& cleanup() const { return cleanup_; }

private:
    QString path_;
    std::optional<QString> cleanup_;
    FileDescriptor claim_; // released after the folder is removed
    // A document's opening, held while it is read through its descriptor (its read path).
    FileAccessPtr opening_;
};

using TransferSourcePtr = std::shared_ptr<TavrinTransferSource>;

} // namespace tavrin::files
