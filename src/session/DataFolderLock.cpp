/*
 * Wraps a QLockFile and tells a lock held elsewhere apart from other failures.
 */
#include "DataFolderLock.h"

#include <QDir>

namespace tavrin::session {

DataFolderLock::DataFolderLock(const QString& dataFolder)
    : lock_(QDir(dataFolder).filePath(QStringLiteral("Library/tavrin-vask.lock"))) {
    // With 0 a lock never goes stale by age, however long its holder runs.
    lock_.setStaleLockTime(0);
}

DataFolderLock::Result DataFolderLock::tryHold() {
    if (lock_.tryLock(0)) {
        return Result::Held;
    }
    return lock_.error() == QLockFile::LockFailedError ? Result::Taken : Result::Failed;
}

} // namespace tavrin::session
