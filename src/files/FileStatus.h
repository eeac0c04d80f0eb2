#pragma once

#include "files/FileDate.h"

#include <QString>
#include <QtGlobal>
#include <cstdint>
#include <optional>

namespace tavrin::files {

// What the file system reports about one item, without following a symbolic link at the path. The
// only place where file dates are read.
struct FileStatus {
    bool isRegular = false;
    bool isDirectory = false;
    bool isSymbolicLink = false;
    std::optional<qint64> size;
    std::optional<FileDate> created;
    std::optional<FileDate> modified;
    // Moves on every rename or link into a folder; the nearest Linux has to a date of arrival.
    std::optional<FileDate> statusChanged;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;

    // Throws FileFailure with the system's error.
    static FileStatus read(const QString& path);
    // Nothing when the item cannot be read, for whatever reason.
    static std::optional<FileStatus> tryRead(const QString& path);
};

} // namespace tavrin::files
