#pragma once

#include <QString>

// File names as the library splits and builds them.
namespace tavrin::files {

// The longest name a Linux file system takes, in bytes of UTF-8.
inline constexpr int kMaxFileNameBytes = 255;

// The last component of a path.
QString lastPathComponent(const QString& path);
// What follows the last "." of a name, when that dot is neither its first nor its last character.
QString pathExtension(const QString& name);
QString deletingPathExtension(const QString& name);

// A name from outside reduced to one component that is safe to create in a folder: "/" and NUL become
// "_", leading dots go, an empty result becomes "File", broken UTF-16 is repaired, and the whole fits
// kMaxFileNameBytes (the base is shortened, the extension kept).
QString safeFileName(const QString& name);

// The `number`-th name of the series "name.ext", "name (2).ext", "name (3).ext", ...; each fits
// kMaxFileNameBytes by shortening the base, never the number or the extension, so the series never
// repeats a name.
QString numberedFileName(const QString& name, int number);

} // namespace tavrin::files
