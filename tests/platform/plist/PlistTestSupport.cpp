/*
 * Builds the plist values the tests share, and the helpers that print, compare and rewrite them.
 * The private builders feed samples(), which parameterised tests run through. tagged() walks a
 * value recursively and wraps each node in a one-key object naming its type, so 1, 1.0 and true
 * stay distinct in JSON. PrintTo() uses that walk for failure messages, and failsWith() reaches it
 * through gtest when a decode unexpectedly succeeds. withDates() walks the same way but returns a
 * new value.
 */
#include "PlistTestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <bit>
#include <cmath>
#include <limits>

namespace tavrin::plist {

void PrintTo(const Value& value, std::ostream* os) {
    // QJsonDocument can't be built from a bare QJsonValue, hence the one-element array. Exact
    // dates are requested because two dates less than a microsecond apart could otherwise print
    // alike.
    const auto json = test::tagged(value, true);
    *os << QJsonDocument(QJsonArray{json}).toJson(QJsonDocument::Compact).toStdString();
}

namespace test {
namespace {

QString realBits(double value) {
    QByteArray bits;
    const auto raw = std::bit_cast<quint64>(value);
    for (int shift = 56; shift >= 0; shift -= 8) {
        bits.append(char((raw >> shift) & 0xFF));
    }
    return QString::fromLatin1(bits.toHex());
}

// Returns decimal text, since a JSON number read as a double loses exactness above 2^53.
// toSigned() is empty above the signed maximum, where toUnsigned() has the value: 2^63 takes that
// path and gives 9223372036854775808.
QString integerText(const Integer& integer) {
    if (const auto value = integer.toSigned()) {
        return QString::number(*value);
    }
    return QString::number(*integer.toUnsigned());
}

QJsonObject tag(const char* kind, const QJsonValue& content) {
    return QJsonObject{{QLatin1String(kind), content}};
}

Array numberedStrings(int count) {
    Array items;
    for (int i = 0; i < count; ++i) {
        items.push_back(QStringLiteral("item %1").arg(i));
    }
    return items;
}

Array integersUpTo(int count) {
    Array items;
    for (int i = 0; i < count; ++i) {
        items.push_back(i);
    }
    return items;
}

// Values wrap after 255, so byteRamp(300) ends in 299 & 0xFF = 43.
QByteArray byteRamp(int size) {
    QByteArray bytes;
    for (int i = 0; i < size; ++i) {
        bytes.append(char(i & 0xFF));
    }
    return bytes;
}

Dictionary referenceRecord(bool withOptionals) {
    Dictionary record{
        {QStringLiteral("id"), QStringLiteral("0F8D5A8E-3B7C-4E43-9C16-1D2B8A9E7F00")},
        {QStringLiteral("addedAt"), Date{757382400.25}},
        {QStringLiteral("bookmark"), byteRamp(40)},
        {QStringLiteral("sourceFingerprint"), QByteArray(32, '\xA5')},
        {QStringLiteral("name"), QStringLiteral("Holiday 🌴.jpg")},
        {QStringLiteral("type"), QStringLiteral("public.jpeg")},
    };
    // The .000001 fraction is a single microsecond, the smallest step the default form of tagged()
    // keeps.
    if (withOptionals) {
        record.insert(QStringLiteral("size"), 123456789);
        record.insert(QStringLiteral("modifiedAt"), Date{757382399.000001});
    }
    return record;
}

} // namespace

const std::vector<Sample>& samples() {
    // Built once on first use and kept until exit, so the returned reference stays valid. Names
    // end up in gtest test names, so they must be unique and free of spaces and punctuation.
    static const std::vector<Sample> all = [] {
        using Limits = std::numeric_limits<std::int64_t>;
        const double infinity = std::numeric_limits<double>::infinity();
        return std::vector<Sample>{
            {"TopLevelString", QStringLiteral("only a string")},
            {"Booleans", Array{true, false}},
            {"Integers",
             Array{0, 1, 14, 15, 255, 256, 65535, 65536, 4294967295LL, 4294967296LL, Limits::max(), -1, -255,
                   Limits::min(), std::uint64_t(1) << 63, std::numeric_limits<std::uint64_t>::max()}},
            // Apart from 0.0: plistlib would store the two as one object, since they compare equal.
            {"NegativeZero", -0.0},
            {"Reals", Array{0.0, 1.5, -2.25, 1e-300, 5e-324, std::numeric_limits<double>::max(), infinity,
                            -infinity, std::numeric_limits<double>::quiet_NaN()}},
            {"Dates", Array{Date{0}, Date{1.0000001}, Date{700000000.123456789}, Date{-1.5}, Date{-978307200},
                            Date{-63113904000}}},
            {"Strings",
             Array{QString(), QStringLiteral("ascii"), QStringLiteral("é"), QStringLiteral("日本語"),
                   QStringLiteral("😀 and 𝄞"), QStringLiteral("a string longer than fourteen characters"),
                   QStringLiteral("ünïcödé longer than 14")}},
            {"Data", Array{QByteArray(), QByteArray::fromHex("000102"), byteRamp(15), byteRamp(300)}},
            {"Containers",
             Dictionary{
                 {QStringLiteral("empty array"), Array{}},
                 {QStringLiteral("empty dictionary"), Dictionary{}},
                 {QStringLiteral("nested"),
                  Dictionary{{QStringLiteral("level 2"),
                              Dictionary{{QStringLiteral("level 3"), Array{Array{1}, Dictionary{}}}}}}},
                 {QStringLiteral("ключ"), QStringLiteral("a key outside ASCII")},
             }},
            {"ManyObjects", numberedStrings(300)},
            {"VeryManyObjects", integersUpTo(70000)},
            {"ReferenceRecords", Array{referenceRecord(true), referenceRecord(false)}},
        };
    }();
    return all;
}

QJsonValue tagged(const Value& value, bool exactDates) {
    // Tests whether a bool is present, not what it is, so false enters the branch too.
    if (const auto flag = value.asBool()) {
        return tag("bool", *flag);
    }
    if (const auto* integer = value.asInteger()) {
        return tag("int", integerText(*integer));
    }
    if (const auto real = value.asReal()) {
        return tag("real", realBits(*real));
    }
    if (const auto date = value.asDate()) {
        const double seconds = date->secondsSince2001;
        // The default rounds to the nearest microsecond: 1.0000001 gives 1000000. With exactDates,
        // 17 significant digits are enough to restore any finite double.
        return tag("date", exactDates ? QString::number(seconds, 'g', 17)
                                      : QString::number(std::llround(seconds * 1e6)));
    }
    if (const auto* data = value.asData()) {
        return tag("data", QString::fromLatin1(data->toHex()));
    }
    if (const auto* text = value.asString()) {
        return tag("string", *text);
    }
    if (const auto* array = value.asArray()) {
        QJsonArray items;
        for (const auto& item : *array) {
            items.append(tagged(item, exactDates));
        }
        return tag("array", items);
    }
    // Only a dictionary should remain here. A type added to Value needs its own branch above, or
    // the next line dereferences null.
    QJsonObject entries;
    for (const auto& entry : value.asDictionary()->entries()) {
        entries.insert(entry.key, tagged(entry.value, exactDates));
    }
    return tag("dict", entries);
}

::testing::AssertionResult failsWith(const DecodeResult& result, DecodeError expected) {
    if (result) {
        return ::testing::AssertionFailure() << "decoded " << ::testing::PrintToString(result.value());
    }
    if (result.error() != expected) {
        return ::testing::AssertionFailure()
               << "failed with \"" << description(result.error()).toStdString() << "\"";
    }
    return ::testing::AssertionSuccess();
}

Value withDates(const Value& value, const std::function<double(double)>& change) {
    if (const auto date = value.asDate()) {
        return Date{change(date->secondsSince2001)};
    }
    if (const auto* array = value.asArray()) {
        Array items;
        for (const auto& item : *array) {
            items.push_back(withDates(item, change));
        }
        return items;
    }
    if (const auto* dictionary = value.asDictionary()) {
        Dictionary changed;
        for (const auto& entry : dictionary->entries()) {
            changed.insert(entry.key, withDates(entry.value, change));
        }
        return changed;
    }
    // Containers were rebuilt above and the argument is left as it was; what remains has no dates
    // inside.
    return value;
}

} // namespace test
} // namespace tavrin::plist
