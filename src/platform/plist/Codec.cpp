/*
 * Picks the decoder for a property list by its first bytes and turns decode errors into readable
 * messages.
 */
#include "platform/plist/Codec.h"

#include "platform/plist/BinaryFormat.h"

namespace tavrin::plist {

QString description(DecodeError error) {
    switch (error) {
    case DecodeError::NotPropertyList:
        return QStringLiteral("The data isn’t a property list.");
    case DecodeError::Malformed:
        return QStringLiteral("The property list is damaged.");
    case DecodeError::Unsupported:
        return QStringLiteral("The property list holds a value that isn’t supported.");
    case DecodeError::TooDeep:
        return QStringLiteral("The property list is nested too deeply.");
    case DecodeError::Cycle:
        return QStringLiteral("The property list contains itself.");
    case DecodeError::TooLarge:
        return QStringLiteral("The property list is too large.");
    }
    // Reached only by a value outside the enumeration.
    return {};
}

DecodeResult decode(const QByteArray& bytes) {
    // The version is left out of the comparison, so other binary versions go to decodeBinary,
    // which can name the problem, and not to the XML decoder.
    const bool isBinary = bytes.startsWith(QByteArrayView(binary::kHeader, binary::kMagicSize));
    return isBinary ? decodeBinary(bytes) : decodeXml(bytes);
}

} // namespace tavrin::plist
