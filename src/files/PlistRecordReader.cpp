/*
 * Turns property-list values into typed record fields and keeps the first decoding failure with
 * its coding path. The string, data and date reads share one route: take() fetches the value
 * through required() and reports a wrong type through mismatch(). Once error_ is set, later reads
 * return empty values without consulting the dictionary, and finish() returns the error in place
 * of the record. decodeCase() stands apart: it keeps no state and returns its failure directly.
 */
#include "PlistRecordReader.h"

#include "platform/coding/Value.h"
#include "platform/coding/ValueCoding.h"

#include <variant>

namespace tavrin::files {
namespace {

QString kindOf(const plist::Value& value) {
    struct Names {
        QString operator()(bool) const { return QStringLiteral("a boolean"); }
        QString operator()(const plist::Integer&) const { return QStringLiteral("an integer"); }
        QString operator()(double) const { return QStringLiteral("a real number"); }
        QString operator()(const plist::Date&) const { return QStringLiteral("a date"); }
        QString operator()(const QByteArray&) const { return QStringLiteral("data"); }
        QString operator()(const QString&) const { return QStringLiteral("a string"); }
        QString operator()(const plist::Array&) const { return QStringLiteral("an array"); }
        QString operator()(const plist::Dictionary&) const { return QStringLiteral("a dictionary"); }
    };
    // std::visit needs a matching operator() for each alternative of the storage, so a new plist
    // type needs its own line above.
    return std::visit(Names{}, value.storage());
}

} // namespace

coding::DecodingError typeMismatch(coding::CodingPath path, QStringView expected, const plist::Value& found) {
    return {coding::DecodingError::Kind::TypeMismatch, std::move(path),
            QStringLiteral("Expected to decode %1 but found %2 instead.").arg(expected, kindOf(found))};
}

const plist::Value* PlistRecordReader::required(QStringView key) {
    // Without this check a later missing key would replace the first failure.
    if (error_) {
        return nullptr;
    }
    const plist::Value* value = dictionary_.value(key.toString());
    if (!value) {
        error_ = coding::DecodingError::keyNotFound(path_, key);
    }
    return value;
}

// Sets error_ without looking at it, so call it only while no failure is recorded; the callers
// here ensure that by holding a value they found. For an optionalInteger() key that holds a
// string, the message reads "Expected to decode Int64 but found a string instead."
void PlistRecordReader::mismatch(QStringView key, QStringView expected, const plist::Value& found) {
    error_ = typeMismatch(path_.appending(key), expected, found);
}

QString PlistRecordReader::string(QStringView key) {
    return take<QString>(key, u"String", [](const plist::Value& value) { return value.asString(); });
}

QByteArray PlistRecordReader::data(QStringView key) {
    return take<QByteArray>(key, u"Data", [](const plist::Value& value) { return value.asData(); });
}

plist::Date PlistRecordReader::date(QStringView key) {
    return take<plist::Date>(key, u"Date", [](const plist::Value& value) { return value.asDate(); });
}

QUuid PlistRecordReader::uuid(QStringView key) {
    const plist::Value* value = required(key);
    if (!value) {
        return {};
    }
    const QString* string = value->asString();
    if (!string) {
        mismatch(key, u"String", *value);
        return {};
    }
    // The JSON decoder's UUID rules are the same: one form, either case.
    auto decoded = coding::decodeUuid(coding::Value(*string), path_.appending(key));
    // The path handed to the decoder already ends in the key, so its error is kept as it is.
    if (!decoded) {
        error_ = decoded.error();
        return {};
    }
    return decoded.value();
}

std::optional<qint64> PlistRecordReader::optionalInteger(QStringView key) {
    // A missing key is no failure here: it gives nullopt and leaves error_ empty, while a present
    // value of another type is recorded.
    const plist::Value* value = error_ ? nullptr : dictionary_.value(key.toString());
    if (!value) {
        return std::nullopt;
    }
    const plist::Integer* integer = value->asInteger();
    if (!integer) {
        mismatch(key, u"Int64", *value);
        return std::nullopt;
    }
    // Int64 ends at 9223372036854775807, so 9223372036854775808 has no signed form and is reported
    // as corrupted data, not as a type mismatch.
    const auto number = integer->toSigned();
    if (!number) {
        error_ = coding::DecodingError::dataCorrupted(path_.appending(key),
                                                      QStringLiteral("Number does not fit in Int64."));
        return std::nullopt;
    }
    return *number;
}

std::optional<plist::Date> PlistRecordReader::optionalDate(QStringView key) {
    const plist::Value* value = error_ ? nullptr : dictionary_.value(key.toString());
    if (!value) {
        return std::nullopt;
    }
    const auto date = value->asDate();
    if (!date) {
        mismatch(key, u"Date", *value);
    }
    return date;
}

coding::Result<PlistCase> decodeCase(const plist::Value& value, const coding::CodingPath& path,
                                     std::span<const QStringView> names) {
    const plist::Dictionary* dictionary = value.asDictionary();
    if (!dictionary) {
        return typeMismatch(path, u"Dictionary", value);
    }
    // With the names "a" and "b" and a dictionary holding just "b", found and count both end as 1.
    // With both keys present count is 2 and found is merely the last match, so found may be used
    // only after the count check.
    int found = -1;
    int count = 0;
    for (int i = 0; i < static_cast<int>(names.size()); ++i) {
        if (dictionary->value(names[static_cast<std::size_t>(i)].toString())) {
            found = i;
            ++count;
        }
    }
    if (count != 1) {
        return coding::DecodingError{coding::DecodingError::Kind::TypeMismatch, path,
                                     QStringLiteral("Invalid number of keys found, expected one.")};
    }
    const QStringView name = names[static_cast<std::size_t>(found)];
    const plist::Value& payload = *dictionary->value(name.toString());
    coding::CodingPath payloadPath = path.appending(name);
    if (!payload.asDictionary()) {
        return typeMismatch(payloadPath, u"Dictionary", payload);
    }
    // The payload is a pointer, not a copy, so `value` must outlive the PlistCase.
    return PlistCase{found, payload.asDictionary(), std::move(payloadPath)};
}

} // namespace tavrin::files
