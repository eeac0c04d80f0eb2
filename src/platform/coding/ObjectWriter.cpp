/*
 * Stores values under their keys and returns the writer for chaining; bytes and UUIDs are encoded
 * first and then take the same put() as the rest.
 */
#include "platform/coding/ObjectWriter.h"

#include "platform/coding/ValueCoding.h"

namespace tavrin::coding {

ObjectWriter& ObjectWriter::put(QStringView key, Value value) {
    object_.insert(key.toString(), std::move(value));
    return *this;
}

ObjectWriter& ObjectWriter::putData(QStringView key, const QByteArray& data) {
    return put(key, encodeData(data));
}

ObjectWriter& ObjectWriter::put(QStringView key, const QUuid& uuid) {
    return put(key, encodeUuid(uuid));
}

} // namespace tavrin::coding
