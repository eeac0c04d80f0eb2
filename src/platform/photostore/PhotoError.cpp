/*
 * Maps each error to a fixed English sentence for the user, without the numeric code or any detail
 * of the failure.
 */
#include "PhotoError.h"

namespace tavrin::photostore {

QString description(PhotoError error) {
    // There is no default case, so a compiler that checks switches over enums can point out an
    // enumerator added without a text.
    switch (error) {
    case PhotoError::Storage:
        return QStringLiteral("The photo library couldn’t be read or written.");
    case PhotoError::Busy:
        return QStringLiteral("The photo library is busy. Try again.");
    case PhotoError::UserCancelled:
        return QStringLiteral("The operation was cancelled.");
    case PhotoError::IdentifierNotFound:
        return QStringLiteral("The item is no longer in the photo library.");
    case PhotoError::ChangeNotSupported:
        return QStringLiteral("This change isn’t supported for the item.");
    case PhotoError::InvalidResource:
        return QStringLiteral("The file isn’t a photo or video the library can take.");
    case PhotoError::MissingResource:
        return QStringLiteral("The item’s file is missing.");
    case PhotoError::RequestNotSupportedForAsset:
        return QStringLiteral("The request isn’t supported for this item.");
    case PhotoError::AccessRestricted:
        return QStringLiteral("Access to the photo library is restricted.");
    case PhotoError::AccessUserDenied:
        return QStringLiteral("Access to the photo library was denied.");
    }
    // Reached when the value matches no enumerator, which is possible for an enum cast from an
    // int.
    return QStringLiteral("The photo library reported an unknown error.");
}

} // namespace tavrin::photostore
