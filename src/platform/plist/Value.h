#pragma once

#include <QByteArray>
#include <QString>
#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

namespace tavrin::plist {

// A property-list integer: any whole number from INT64_MIN to UINT64_MAX, the range the binary format
// holds (values above INT64_MAX are stored as 16-byte integers).
class Integer {
public:
    template <std::signed_integral T>
    constexpr Integer(T value)
        : bits_(static_cast<std::uint64_t>(static_cast<std::int64_t>(value))), negative_(value < 0) {}

    template <std::unsigned_integral T>
    requires(!std::same_as<T, bool>) constexpr Integer(T value) : bits_(value) {}

    bool isNegative() const { return negative_; }
    // No value when the integer lies outside the target type.
    std::optional<std::int64_t> toSigned() const;
    std::optional<std::uint64_t> toUnsigned() const;

    bool operator==(const Integer&) const = default;

private:
    std::uint64_t bits_ = 0; // two's complement when negative_
    bool negative_ = false;
};

// A moment as the format stores it: seconds since 2001-01-01 00:00:00 UTC. Compared by its bits, so a
// decoded date equals the encoded one exactly.
struct Date {
    double secondsSince2001 = 0;

    bool operator==(const Date& other) const;
};

class Value;
using Array = std::vector<Value>;

// String keys to values, kept sorted by key (UTF-16 order), so lookups are quick, equality ignores the
// order in which keys were added and encodings are deterministic. A repeated key keeps the later value.
class Dictionary {
public:
    struct Entry;

    Dictionary() = default;
    Dictionary(std::initializer_list<Entry> entries);
    explicit Dictionary(std::vector<Entry> entries);
    // Out of line, as are size() and isEmpty(): `Entry` is incomplete until `Value` is, and the standard
    // lets a vector of an incomplete type be used only once its element type is complete.
    Dictionary(const Dictionary& other);
    Dictionary(Dictionary&& other) noexcept;
    Dictionary& operator=(const Dictionary& other);
    Dictionary& operator=(Dictionary&& other) noexcept;
    ~Dictionary();

    // The value under `key`, or null.
    const Value* value(const QString& key) const;
    // The string, data or integer under `key`; null when the key is missing or holds another type.
    const QString* string(const QString& key) const;
    const QByteArray* data(const QString& key) const;
    const Integer* integer(const QString& key) const;
    void insert(QString key, Value value);

    const std::vector<Entry>& entries() const { return entries_; }
    qsizetype size() const;
    bool isEmpty() const;

    bool operator==(const Dictionary& other) const;

private:
    std::vector<Entry> entries_;
};

// One property-list value. Reals compare by their bits like dates (NaN equals NaN, 0.0 differs from
// -0.0), so a value always equals its own round trip.
class Value {
public:
    using Storage = std::variant<bool, Integer, double, Date, QByteArray, QString, Array, Dictionary>;

    Value() = default; // false
    Value(bool value) : storage_(value) {}
    template <std::integral T>
    requires(!std::same_as<T, bool>) Value(T value) : storage_(Integer(value)) {}
    Value(Integer value) : storage_(value) {}
    Value(double value) : storage_(value) {}
    Value(Date value) : storage_(value) {}
    Value(QByteArray value) : storage_(std::move(value)) {}
    Value(QString value) : storage_(std::move(value)) {}
    Value(Array value) : storage_(std::move(value)) {}
    Value(Dictionary value) : storage_(std::move(value)) {}
    // A string literal would otherwise become a bool.
    Value(const char*) = delete;

    // Out of line: g++ 12 warns falsely (maybe-uninitialized) about the variant's inlined moves.
    Value(const Value& other);
    Value(Value&& other) noexcept;
    Value& operator=(const Value& other);
    Value& operator=(Value&& other) noexcept;
    ~Value();

    // Typed access: no value (or null) when this value is of another type.
    std::optional<bool> asBool() const;
    const Integer* asInteger() const { return std::get_if<Integer>(&storage_); }
    // An integer that fits in 64 signed bits.
    std::optional<std::int64_t> asInt64() const;
    std::optional<double> asReal() const;
    std::optional<Date> asDate() const;
    const QByteArray* asData() const { return std::get_if<QByteArray>(&storage_); }
    const QString* asString() const { return std::get_if<QString>(&storage_); }
    const Array* asArray() const { return std::get_if<Array>(&storage_); }
    const Dictionary* asDictionary() const { return std::get_if<Dictionary>(&storage_); }

    const Storage& storage() const { return storage_; }

    bool operator==(const Value& other) const;

private:
    Storage storage_;
};

struct Dictionary::Entry {
    QString key;
    Value value;
};

} // namespace tavrin::plist
