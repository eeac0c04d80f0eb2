/*
 * Builds decoding errors and renders both error types as one line of text. The factories settle
 * kind, path and message; description() joins only the path and the message, so the kind does not
 * show in the text.
 */
#include "platform/coding/CodingError.h"

#include "platform/coding/Value.h"

namespace tavrin::coding {
namespace {

QString describe(const Value& value) {
    if (value.isNull()) {
        return QStringLiteral("null");
    }
    if (value.isBool()) {
        return QStringLiteral("a bool");
    }
    if (value.isNumber()) {
        return QStringLiteral("a number");
    }
    if (value.isString()) {
        return QStringLiteral("a string");
    }
    // Whatever passed all the checks above and is no array is called an object, so a further JSON
    // type would need its own branch.
    return value.isArray() ? QStringLiteral("an array") : QStringLiteral("an object");
}

QString withPath(const CodingPath& path, const QString& message) {
    // A failure at the top has an empty path, and its message then stands alone without an "at"
    // prefix.
    return path.isEmpty() ? message : QStringLiteral("at %1: %2").arg(path.toString(), message);
}

} // namespace

DecodingError DecodingError::dataCorrupted(CodingPath path, QString message) {
    return {Kind::DataCorrupted, std::move(path), std::move(message)};
}

DecodingError DecodingError::keyNotFound(CodingPath path, QStringView key) {
    return {Kind::KeyNotFound, std::move(path),
            QStringLiteral("No value associated with key \"%1\".").arg(key)};
}

DecodingError DecodingError::wrongType(CodingPath path, QStringView expected, const Value& found) {
    if (found.isNull()) {
        return {Kind::ValueNotFound, std::move(path),
                QStringLiteral("Expected %1 value but found null instead.").arg(expected)};
    }
    return {Kind::TypeMismatch, std::move(path),
            QStringLiteral("Expected to decode %1 but found %2 instead.").arg(expected, describe(found))};
}

QString DecodingError::description() const {
    return withPath(path, message);
}

QString EncodingError::description() const {
    return withPath(path, message);
}

} // namespace tavrin::coding
