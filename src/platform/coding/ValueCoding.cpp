/*
 * Converts between JSON values and the C++ types that callers want, turning ids and bytes into
 * strings and back. Each decoder first checks which JSON type is held and reports a mismatch as a
 * wrong type; a value of the right type with unusable content is reported as corrupted data
 * instead. The string decoders check the text more strictly than Qt's parsers do, since those
 * accept forms that must be refused here.
 */
#include "platform/coding/ValueCoding.h"

#include "platform/coding/UuidText.h"

#include <charconv>

namespace tavrin::coding {
namespace {

// Text of a number for error messages: exact digits for an integer, the shortest form that reads
// back to the same double otherwise. The caller has already checked that the value is a number, so
// the fallback of 0 is not reached.
QString numberText(const Value& value) {
    if (const auto* integer = std::get_if<std::int64_t>(&value.storage())) {
        return QString::number(*integer);
    }
    // The shortest form of a double takes at most 24 characters, so 32 leaves room and the
    // conversion's error code needs no check.
    char text[32];
    const auto end = std::to_chars(std::begin(text), std::end(text), value.toDouble().value_or(0)).ptr;
    return QString::fromLatin1(text, end - text);
}

bool isHexDigit(QChar c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// Strict shape check made before QUuid::fromString, which also accepts braces and answers bad text
// with the null id, indistinguishable from a valid all-zero one.
bool isUuidText(const QString& text) {
    if (text.size() != 36) {
        return false;
    }
    for (qsizetype i = 0; i < text.size(); ++i) {
        // These positions split the text into groups of 8, 4, 4, 4 and 12 hex digits.
        const bool hyphenPosition = i == 8 || i == 13 || i == 18 || i == 23;
        if (hyphenPosition ? text[i] != u'-' : !isHexDigit(text[i])) {
            return false;
        }
    }
    return true;
}

// A copy of the value when it holds a T.
template <class T> Result<T> decodeHeld(const Value& value, const CodingPath& path, QStringView typeName) {
    const T* held = std::get_if<T>(&value.storage());
    if (!held) {
        return DecodingError::wrongType(path, typeName, value);
    }
    return *held;
}

} // namespace

Value encodeUuid(const QUuid& uuid) {
    return uuidText(uuid);
}

// toBase64 defaults to the standard alphabet with padding, which is the form decodeData requires.
Value encodeData(const QByteArray& data) {
    return QString::fromLatin1(data.toBase64());
}

// Numbers are not taken as booleans: 0 and 1 are wrong types here.
Result<bool> decodeBool(const Value& value, const CodingPath& path) {
    const auto boolean = value.toBool();
    if (!boolean) {
        return DecodingError::wrongType(path, u"Bool", value);
    }
    return *boolean;
}

Result<double> decodeDouble(const Value& value, const CodingPath& path) {
    const auto number = value.toDouble();
    if (!number) {
        return DecodingError::wrongType(path, u"Double", value);
    }
    return *number;
}

Result<std::int64_t> decodeInteger(const Value& value, const CodingPath& path, int bits, bool isSigned) {
    const QString typeName =
        (isSigned ? QStringLiteral("Int") : QStringLiteral("UInt")) + QString::number(bits);
    if (!value.isNumber()) {
        return DecodingError::wrongType(path, typeName, value);
    }
    // For 8 bits this gives -128 to 127 signed and 0 to 255 unsigned. The 64-bit limits are taken
    // directly because 2^63 does not fit in the type used for the arithmetic.
    const std::int64_t min = !isSigned    ? 0
                             : bits == 64 ? std::numeric_limits<std::int64_t>::min()
                                          : -(std::int64_t(1) << (bits - 1));
    const std::int64_t max = bits == 64 ? std::numeric_limits<std::int64_t>::max()
                                        : (std::int64_t(1) << (isSigned ? bits - 1 : bits)) - 1;
    // Fractions and numbers beyond 64 bits come back empty, so they get the same "does not fit"
    // error as 300 does for an 8-bit type.
    const auto integer = value.toInteger();
    if (!integer || *integer < min || *integer > max) {
        return DecodingError::dataCorrupted(
            path,
            QStringLiteral("Parsed JSON number <%1> does not fit in %2.").arg(numberText(value), typeName));
    }
    return *integer;
}

Result<QString> decodeString(const Value& value, const CodingPath& path) {
    return decodeHeld<QString>(value, path, u"String");
}

Result<QByteArray> decodeData(const Value& value, const CodingPath& path) {
    const QString* string = value.string();
    if (!string) {
        return DecodingError::wrongType(path, u"String", value);
    }
    // Qt accepts missing padding; the peer's decoder does not.
    if (string->size() % 4 == 0) {
        // Characters beyond Latin-1 become '?', which is not base64 either.
        auto decoded = QByteArray::fromBase64Encoding(
            string->toLatin1(), QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
        // Without the abort flag Qt would skip invalid characters and return what remained. A
        // failed decode and a bad length both fall through to the one error below.
        if (decoded) {
            return std::move(decoded.decoded);
        }
    }
    return DecodingError::dataCorrupted(path, QStringLiteral("Encountered Data is not valid Base64."));
}

Result<QUuid> decodeUuid(const Value& value, const CodingPath& path) {
    const QString* string = value.string();
    if (!string) {
        return DecodingError::wrongType(path, u"String", value);
    }
    if (!isUuidText(*string)) {
        return DecodingError::dataCorrupted(
            path, QStringLiteral("Attempted to decode UUID from invalid UUID string."));
    }
    return QUuid::fromString(*string);
}

Result<Object> decodeObjectValue(const Value& value, const CodingPath& path) {
    return decodeHeld<Object>(value, path, u"Object");
}

Result<Array> decodeArrayValue(const Value& value, const CodingPath& path) {
    return decodeHeld<Array>(value, path, u"Array");
}

} // namespace tavrin::coding
