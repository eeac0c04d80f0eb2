/*
 * Applies the share's length limits to the file-name cleaning that links use.
 */
#include "SafeName.h"

#include "link/transfer/SafeFileName.h"

namespace tavrin::share {

QString safeName(QStringView name, const QString& fallback) {
    return link::safeFileName(name, fallback, {kSafeNameCharacters, kSafeNameBytes});
}

} // namespace tavrin::share
