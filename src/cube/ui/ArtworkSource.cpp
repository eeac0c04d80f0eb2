/*
 * Gives QML the artwork's location as text, so ":/a.png" becomes "qrc:/a.png" and no location
 * becomes an empty string.
 */
#include "ArtworkSource.h"

namespace tavrin::cube {

QString artworkSource(const std::optional<QString>& location) {
    if (!location) {
        return {};
    }
    return location->startsWith(QLatin1Char(':')) ? QStringLiteral("qrc") + *location : *location;
}

} // namespace tavrin::cube
