#pragma once

#include "platform/runtime/Descriptors.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <atomic>
#include <chrono>
#include <optional>
#include <sys/types.h>

// The few file-system operations the library needs, with the system's errors thrown as FileFailure.
namespace tavrin::files {

// A path as the system names it: UTF-8, except that an unpaired surrogate U+DC80 to U+DCFF stands for
// the byte 0x80 to 0xFF of a name that was not UTF-8 (as nativeFileName reads it), and is written back
// as that byte; any other unpaired surrogate is written as U+FFFD.
QByteArray nativeFileName(const QString& path);
// The bytes of a name or path as the library holds it: UTF-8 decoded, and each byte of a sequence that is
// not UTF-8 as the unpaired surrogate U+DC00 + byte, so that every name, whatever its bytes, reads back
// to the same bytes. Shown, such a byte reads as U+FFFD (readableName).
QString fileNameFromNative(QByteArrayView bytes);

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

// How long lockFile waits for a lock another program holds.
struct LockWait {
    std::chrono::milliseconds bound; // it gives up once it has waited this long
    // It gives up as soon as this is set (from any thread); none: only the bound ends the wait.
    const std::atomic<bool>* stop = nullptr;
};

// Opens the file at `path` (made 0600 when missing) and locks it exclusively. While another program
// holds the lock it tries again every few milliseconds, until `wait` gives up: then it returns nothing.
// The lock ends when the descriptor closes, or with the process.
std::optional<FileDescriptor> lockFile(const QString& path, const LockWait& wait);

// Copies a file's content to a new file; fails if `to` exists.
void copyFile(const QString& from, const QString& to);

} // namespace tavrin::files
