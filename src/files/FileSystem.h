#pragma once

#include "platform/runtime/Descriptors.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>
#include <sys/types.h>

// The few file-system operations the library needs, with the system's errors thrown as FileFailure.
namespace tavrin::files {

// `path` made absolute and clean, with symbolic links resolved as far as the path exists.
QString resolvedPath(const QString& path);

// Creates the folder and any missing parents with `mode`; an existing folder is fine.
void makeFolders(const QString& path, mode_t mode = 0700);

// Removes a folder with everything in it; failures (a folder already gone) are ignored.
void removeTree(const QString& path);

// The file's bytes, or nothing when there is no such file.
std::optional<QByteArray> readFileIfPresent(const QString& path);

// Writes a temporary file beside `path` and renames it over `path`, so readers see the old or the new
// content, never a part. The content and the folder's new entry are synced to disk before it returns.
void writeFileAtomically(const QString& path, const QByteArray& bytes);

// The names in a folder, without "." and ".."; nothing when the folder does not exist.
std::optional<QStringList> folderNames(const QString& path);

// Opens the file at `path` (made 0600 when missing) and locks it exclusively, waiting while another
// program holds it; the lock ends when the descriptor closes, or with the process.
FileDescriptor lockFile(const QString& path);

// Copies a file's content to a new file; fails if `to` exists.
void copyFile(const QString& from, const QString& to);

} // namespace tavrin::files
