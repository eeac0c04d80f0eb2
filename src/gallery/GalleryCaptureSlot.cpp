/*
 * Builds a capture's grid identifier and compares slots so that a replaced thumbnail makes them
 * differ.
 */
#include "GalleryCaptureSlot.h"

namespace tavrin::gallery {

QString GalleryCaptureSlot::itemID() const {
    return QStringLiteral("capture:") + captureID.toString(QUuid::WithoutBraces).toUpper();
}

bool GalleryCaptureSlot::operator==(const GalleryCaptureSlot& other) const {
    // cacheKey() spares a pixel comparison: copies of one image match, separately decoded equal
    // pictures do not.
    const bool sameThumbnail = thumbnail.isNull() ? other.thumbnail.isNull()
                                                  : !other.thumbnail.isNull() &&
                                                        thumbnail.cacheKey() == other.thumbnail.cacheKey();
    return captureID == other.captureID && sameThumbnail;
}

} // namespace tavrin::gallery
