/*
 * Turns import and photo store errors into exceptions whose text is built once, at construction,
 * so what() only hands out a pointer into the exception.
 */
#include "ImportError.h"

namespace tavrin::photos {

QString description(ImportError error) {
    switch (error) {
    case ImportError::PermissionDenied:
        return QStringLiteral("Allow Tavrin to add photos in Settings.");
    case ImportError::UnsupportedFormat:
        return QStringLiteral("This image couldn’t be saved to Photos.");
    case ImportError::PendingConfirmation:
        return QStringLiteral(
            "Allow Photos access so Tavrin can verify whether the photo was already saved.");
    }
    // Reached only by a value outside the enumerators; the exception text is then empty.
    return {};
}

ImportFailure::ImportFailure(ImportError error) : error_(error), what_(description(error).toStdString()) {}

PhotoStoreFailure::PhotoStoreFailure(photostore::PhotoError error)
    : error_(error), what_(photostore::description(error).toStdString()) {}

} // namespace tavrin::photos
