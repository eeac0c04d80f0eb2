#pragma once

#include <QString>
#include <QStringView>

namespace tavrin::share {

// The most a cleaned name may hold: 100 characters (grapheme clusters) and 240 bytes of UTF-8, which
// leaves a file system's 255-byte limit room for a " (n)" suffix the receiver may add.
inline constexpr qsizetype kSafeNameCharacters = 100;
inline constexpr qsizetype kSafeNameBytes = 240;

// A shared item's name as one file name (`link::safeFileName`, the rule a receiving link applies too)
// within the limits above; format characters are kept. An empty result gives `fallback`.
QString safeName(QStringView name, const QString& fallback);

} // namespace tavrin::share
