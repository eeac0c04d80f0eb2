#pragma once

#include "platform/runtime/Descriptors.h"

#include <QString>

namespace tavrin {

// Folders a process claims by holding a lock on them while it works in them. The lock ends with the
// process, so a folder left by a process that died is held by nobody and can be swept.

// Opens the folder just made at `path` and locks it. Invalid when it cannot be opened, when another
// holds it (a sweep that will remove it), or when `path` no longer names the folder opened (a sweep took
// it meanwhile). On a file system without locks the folder is kept unlocked, and no sweep removes it.
FileDescriptor claimFolder(const QString& path);

// Removes the folders directly in `parent` named `prefix` and an upper-case UUID that nobody holds;
// returns how many.
int removeUnclaimedFolders(const QString& parent, const QString& prefix);

} // namespace tavrin
