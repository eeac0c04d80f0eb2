#pragma once

#include "platform/coding/CodingPath.h"

#include <QString>
#include <QStringView>

namespace tavrin::coding {

class Value;

// Why a document did not decode, with the same kinds and texts as the peer's own decoder, so a log line
// reads alike on both sides. Messages never quote string values from the document.
struct DecodingError {
    enum class Kind {
        DataCorrupted, // not JSON, or a value that is not valid for its type (range, UUID, base64, ...)
        KeyNotFound,   // a required key is missing
        ValueNotFound, // a required value is null
        TypeMismatch,  // a value of the wrong JSON type, or an enumeration without exactly one case key
    };

    Kind kind = Kind::DataCorrupted;
    CodingPath path; // of the value that failed; for KeyNotFound, of the object missing the key
    QString message;

    static DecodingError dataCorrupted(CodingPath path, QString message);
    static DecodingError keyNotFound(CodingPath path, QStringView key);
    // ValueNotFound when `found` is null, TypeMismatch otherwise.
    static DecodingError wrongType(CodingPath path, QStringView expected, const Value& found);

    // "at _1.angle: Expected to decode Double but found a string instead." for logs.
    QString description() const;
};

// Why a value could not be written as JSON.
struct EncodingError {
    CodingPath path;
    QString message;

    QString description() const;
};

} // namespace tavrin::coding
