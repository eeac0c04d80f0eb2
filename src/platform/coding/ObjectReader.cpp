/*
 * Looks up members for the typed reads. Once error_ is set, both lookups return null without
 * searching, and fail() keeps the error already there.
 */
#include "platform/coding/ObjectReader.h"

namespace tavrin::coding {

void ObjectReader::fail(DecodingError error) {
    if (!error_) {
        error_ = std::move(error);
    }
}

const Value* ObjectReader::requiredValue(QStringView key) {
    if (error_) {
        return nullptr;
    }
    const Value* value = object_->find(key);
    if (!value) {
        fail(DecodingError::keyNotFound(path_, key));
    }
    return value;
}

const Value* ObjectReader::optionalValue(QStringView key) const {
    if (error_) {
        return nullptr;
    }
    const Value* value = object_->find(key);
    // An explicit null counts as absent here, whereas requiredValue() passes it on to the decode
    // function.
    return value && !value->isNull() ? value : nullptr;
}

} // namespace tavrin::coding
