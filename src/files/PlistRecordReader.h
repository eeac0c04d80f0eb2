#pragma once

#include "platform/coding/CodingError.h"
#include "platform/coding/CodingPath.h"
#include "platform/coding/Result.h"
#include "platform/plist/Value.h"

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <QUuid>
#include <QtGlobal>
#include <optional>
#include <span>

namespace tavrin::files {

// Reads the fields of one property-list dictionary into a record. Unknown keys are ignored. The first
// failure is kept and later reads return empty values, so a decoder reads every field and checks once:
//
//     PlistRecordReader reader(dictionary, path);
//     Record record{reader.string(u"name"), reader.optionalInteger(u"size")};
//     return reader.finish(std::move(record));
class PlistRecordReader {
public:
    PlistRecordReader(const plist::Dictionary& dictionary, coding::CodingPath path)
        : dictionary_(dictionary), path_(std::move(path)) {}

    QString string(QStringView key);
    QByteArray data(QStringView key);
    plist::Date date(QStringView key);
    // A string in the 36-character hyphenated form.
    QUuid uuid(QStringView key);
    std::optional<qint64> optionalInteger(QStringView key);
    std::optional<plist::Date> optionalDate(QStringView key);

    template <class T> coding::Result<T> finish(T value) const {
        if (error_) {
            return *error_;
        }
        return value;
    }

private:
    // Null after an earlier failure or when a required key is missing (recorded).
    const plist::Value* required(QStringView key);
    void mismatch(QStringView key, QStringView expected, const plist::Value& found);

    // The required value under `key` through `get` (a pointer or optional, empty for another type).
    template <class T, class Get> T take(QStringView key, QStringView expected, Get get) {
        const plist::Value* value = required(key);
        if (!value) {
            return T{};
        }
        if (const auto taken = get(*value)) {
            return *taken;
        }
        mismatch(key, expected, *value);
        return T{};
    }

    const plist::Dictionary& dictionary_;
    coding::CodingPath path_;
    std::optional<coding::DecodingError> error_;
};

// "Expected to decode String but found a date instead."
coding::DecodingError typeMismatch(coding::CodingPath path, QStringView expected, const plist::Value& found);

// An enumeration case as a dictionary with one key, the case name, whose value is a dictionary of the
// payload ("_0" for the first unnamed value).
struct PlistCase {
    int index = 0; // in the names given
    const plist::Dictionary* payload = nullptr;
    coding::CodingPath payloadPath;
};

// Keys that are none of `names` are ignored; none or more than one of them fails with
// "Invalid number of keys found, expected one.".
coding::Result<PlistCase> decodeCase(const plist::Value& value, const coding::CodingPath& path,
                                     std::span<const QStringView> names);

} // namespace tavrin::files
