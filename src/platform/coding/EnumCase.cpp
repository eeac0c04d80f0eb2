/*
 * Wraps a payload in an object with one key and, in the other direction, finds the one known key
 * and returns its index with a reader on the payload. The path grows by the case name, so a later
 * failure in the payload is reported below that name.
 */
#include "platform/coding/EnumCase.h"

namespace tavrin::coding {

Object encodeCase(QStringView name, Object payload) {
    Object object;
    object.insert(name.toString(), std::move(payload));
    return object;
}

QString positionalKey(int position) {
    return u'_' + QString::number(position);
}

Result<DecodedCase> decodeCase(const Value& value, const CodingPath& path,
                               std::span<const QStringView> names) {
    const Object* object = value.object();
    if (!object) {
        return DecodingError::wrongType(path, u"Object", value);
    }
    int found = -1;
    int count = 0;
    // The loop does not stop at the first match, because a second known name has to be noticed
    // too.
    for (int i = 0; i < static_cast<int>(names.size()); ++i) {
        if (object->contains(names[static_cast<std::size_t>(i)])) {
            found = i;
            ++count;
        }
    }
    if (count != 1) {
        return DecodingError{DecodingError::Kind::TypeMismatch, path,
                             QStringLiteral("Invalid number of keys found, expected one.")};
    }
    // A count of exactly 1 means found is a valid index and the lookup of its name cannot come
    // back null.
    const QStringView name = names[static_cast<std::size_t>(found)];
    const Value& payload = *object->find(name);
    const CodingPath payloadPath = path.appending(name);
    if (!payload.object()) {
        return DecodingError::wrongType(payloadPath, u"Object", payload);
    }
    return DecodedCase{found, ObjectReader(*payload.object(), payloadPath)};
}

} // namespace tavrin::coding
