#pragma once

#include "platform/coding/CodingError.h"
#include "platform/coding/CodingPath.h"
#include "platform/coding/Result.h"
#include "platform/coding/Value.h"
#include "platform/coding/ValueCoding.h"

#include <QStringView>
#include <optional>
#include <type_traits>
#include <utility>

namespace tavrin::coding {

// Reads the members of one object; a view, so the object must outlive the reader. Unknown keys are
// ignored. The first failure is kept and every later read returns a default-constructed value, so a
// decoder reads all its fields in one expression and checks once, with finish():
//
//     ObjectReader reader(object, path);
//     return reader.finish(Header{reader.required<QString>(u"name"), reader.optional<QUuid>(u"itemID")});
class ObjectReader {
public:
    explicit ObjectReader(const Object& object, CodingPath path = {})
        : object_(&object), path_(std::move(path)) {}

    // The value under `key` as a built-in type (see decodeValue); a missing key fails with KeyNotFound,
    // null with ValueNotFound.
    template <class T> T required(QStringView key) { return required(key, &decodeValue<T>); }
    // Absent when the key is missing or null.
    template <class T> std::optional<T> optional(QStringView key) { return optional(key, &decodeValue<T>); }

    // The same with a decode function `Result<T>(const Value&, const CodingPath&)` for other types.
    template <class Decode> DecodedType<Decode> required(QStringView key, Decode&& decode) {
        const Value* value = requiredValue(key);
        if (!value) {
            return {};
        }
        return take(decode(*value, path_.appending(key)));
    }
    template <class Decode> std::optional<DecodedType<Decode>> optional(QStringView key, Decode&& decode) {
        const Value* value = optionalValue(key);
        if (!value) {
            return std::nullopt;
        }
        auto decoded = decode(*value, path_.appending(key));
        if (!decoded) {
            fail(decoded.error());
            return std::nullopt;
        }
        return std::move(decoded).value();
    }

    const Object& object() const { return *object_; }
    const CodingPath& path() const { return path_; }

    bool ok() const { return !error_.has_value(); }
    const std::optional<DecodingError>& error() const { return error_; }
    // Records a failure the caller found itself; only the first failure counts.
    void fail(DecodingError error);

    // `value` when every read succeeded, else the first failure.
    template <class T> Result<T> finish(T value) const {
        if (error_) {
            return *error_;
        }
        return value;
    }

private:
    // Null after an earlier failure, and when the key is missing (recorded).
    const Value* requiredValue(QStringView key);
    // Null after an earlier failure, and when the key is missing or null.
    const Value* optionalValue(QStringView key) const;

    template <class T> T take(Result<T> result) {
        if (!result) {
            fail(result.error());
            return T{};
        }
        return std::move(result).value();
    }

    const Object* object_;
    CodingPath path_;
    std::optional<DecodingError> error_;
};

// Decodes an object with `read(ObjectReader&) -> T`, failing when the value is no object or when a read
// inside fails.
template <class Read>
auto decodeObject(const Value& value, const CodingPath& path, Read&& read)
    -> Result<std::invoke_result_t<Read, ObjectReader&>> {
    const Object* object = value.object();
    if (!object) {
        return DecodingError::wrongType(path, u"Object", value);
    }
    ObjectReader reader(*object, path);
    auto decoded = read(reader);
    return reader.finish(std::move(decoded));
}

} // namespace tavrin::coding
