#pragma once

#include <QString>

namespace tavrin::link {

// Why this device could not keep a file it received: its disk is full, it may not write where the file
// goes, the disk failed, or another program kept the file library's list to itself for too long.
enum class StorageFailure { NoSpace, NoPermission, InputOutput, LibraryInUse };

// The failure an errno value stands for; any cause that is neither space nor permission is an I/O error.
StorageFailure storageFailureFrom(int errorNumber);

// For the tools' output: "there is no space left on this device", ...
QString description(StorageFailure failure);

} // namespace tavrin::link
