#pragma once

#include "files/FileCoordinator.h"
#include "files/OperationCancellation.h"
#include "files/SecurityScope.h"
#include "files/TavrinCoordinatedRead.h"
#include "files/TavrinFileEntry.h"

#include <QString>
#include <memory>

namespace tavrin::files {

// One opening of a file for reading. It owns the file's security scope, if one was started, and stops
// it when the last holder lets go, on whatever thread that happens; so keep it exactly as long as the
// file is read.
class TavrinFileAccess {
public:
    // A document of the library: no scope, no coordination.
    static std::shared_ptr<TavrinFileAccess> document(QString path, FileCoordinatorFactory coordinators);
    // A file outside Documents; starts its scope, which `hasScope()` tells.
    static std::shared_ptr<TavrinFileAccess> external(QString path, std::shared_ptr<SecurityScope> scope,
                                                      FileCoordinatorFactory coordinators);

    TavrinFileAccess(const TavrinFileAccess&) = delete;
    TavrinFileAccess& operator=(const TavrinFileAccess&) = delete;
    ~TavrinFileAccess();

    const QString& path() const { return path_; }
    // The path readers open (pictures, pages, texts, videos, the copy sent): the file's own, or, for a
    // name with bytes that are not UTF-8, which Qt's readers cannot name, the descriptor this opening
    // holds open ("/proc/self/fd/N"). Valid while the opening lives.
    const QString& readPath() const { return readPath_; }
    bool isExternal() const { return isExternal_; }
    bool hasScope() const { return hasScope_; }

    // The file's metadata: for an external file through a coordinated, metadata-only read. Throws as
    // TavrinCoordinatedRead::read and Metadata::read.
    TavrinFileEntry::Metadata metadata(const OperationCancellation& cancellation) const;

    // A new coordinated read, for reading the content of an external file.
    TavrinCoordinatedRead coordinatedRead() const { return TavrinCoordinatedRead(coordinators_()); }

private:
    TavrinFileAccess(QString path, bool isExternal, bool hasScope, std::shared_ptr<SecurityScope> scope,
                     FileCoordinatorFactory coordinators);

    QString path_;
    QString readPath_;
    // Open only for a name readers cannot name; -1 otherwise.
    int descriptor_ = -1;
    bool isExternal_;
    bool hasScope_;
    std::shared_ptr<SecurityScope> scope_;
    FileCoordinatorFactory coordinators_;
};

using FileAccessPtr = std::shared_ptr<TavrinFileAccess>;

} // namespace tavrin::files
