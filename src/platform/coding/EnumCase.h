#pragma once

#include "platform/coding/CodingPath.h"
#include "platform/coding/ObjectReader.h"
#include "platform/coding/Result.h"
#include "platform/coding/Value.h"

#include <QString>
#include <QStringView>
#include <span>

namespace tavrin::coding {

// An enumeration with payloads is an object with one key, the case name, whose value is the payload
// object: labelled values under their labels, unlabelled ones under positionalKey(0), (1), ...
// A case without payload holds an empty object: {"received": {}}.
Object encodeCase(QStringView name, Object payload = {});

// "_0", "_1", ...: the key of the unlabelled value at `position` among all of a case's values.
QString positionalKey(int position);

struct DecodedCase {
    int index = 0;        // of the case name in the names given to decodeCase
    ObjectReader payload; // a view into the decoded value, which must outlive it
};

// Finds which of `names` the object holds. Keys that are none of them are ignored; none or more than
// one of them fails with TypeMismatch "Invalid number of keys found, expected one.". The payload must be
// an object.
Result<DecodedCase> decodeCase(const Value& value, const CodingPath& path,
                               std::span<const QStringView> names);

} // namespace tavrin::coding
