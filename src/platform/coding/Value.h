#pragma once

#include <QString>
#include <QStringView>
#include <concepts>
#include <cstdint>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

namespace tavrin::coding {

class Value;
using Array = std::vector<Value>;

// A JSON object: string keys to values, kept sorted by key (UTF-16 order) and unique, so lookups are
// quick and written documents are deterministic.
class Object {
public:
    struct Member;

    Object() = default;
    // Out of line, as are size() and isEmpty(): `Member` is incomplete until `Value` is, and the standard
    // lets a vector of an incomplete type be used only once its element type is complete.
    Object(const Object& other);
    Object(Object&& other) noexcept;
    Object& operator=(const Object& other);
    Object& operator=(Object&& other) noexcept;
    ~Object();

    // No object when a key repeats: a document with a repeated key is ambiguous, so it is refused.
    static std::optional<Object> fromMembers(std::vector<Member> members);

    // The value under `key`, or null.
    const Value* find(QStringView key) const;
    bool contains(QStringView key) const { return find(key) != nullptr; }
    // Replaces the value of an existing key.
    void insert(QString key, Value value);

    const std::vector<Member>& members() const { return members_; }
    qsizetype size() const;
    bool isEmpty() const;

private:
    std::vector<Member> members_;
};

// One JSON value. Numbers keep the form they were read or made in: an integer literal that fits in 64
// bits stays an exact integer, everything else is a double (with its sign, so -0.0 survives).
class Value {
public:
    using Storage = std::variant<std::monostate, bool, std::int64_t, double, QString, Array, Object>;

    Value() = default; // null
    Value(std::nullptr_t) {}
    Value(bool value) : storage_(value) {}
    // Integers from any type whose range fits in a signed 64-bit integer.
    template <std::integral T>
    requires(!std::same_as<T, bool> && (std::is_signed_v<T> || sizeof(T) < sizeof(std::int64_t)))
        Value(T value)
        : storage_(static_cast<std::int64_t>(value)) {}
    Value(double value) : storage_(value) {}
    Value(QString value) : storage_(std::move(value)) {}
    Value(Array value) : storage_(std::move(value)) {}
    Value(Object value) : storage_(std::move(value)) {}
    // A string literal would otherwise become a bool.
    Value(const char*) = delete;

    bool isNull() const { return std::holds_alternative<std::monostate>(storage_); }
    bool isBool() const { return std::holds_alternative<bool>(storage_); }
    bool isNumber() const {
        return std::holds_alternative<std::int64_t>(storage_) || std::holds_alternative<double>(storage_);
    }
    bool isString() const { return std::holds_alternative<QString>(storage_); }
    bool isArray() const { return std::holds_alternative<Array>(storage_); }
    bool isObject() const { return std::holds_alternative<Object>(storage_); }

    // Typed access: no value (or null) when this value is of another type.
    std::optional<bool> toBool() const;
    // Any number; an integer beyond 2^53 rounds to the nearest double.
    std::optional<double> toDouble() const;
    // A number that is a whole number within the signed 64-bit range, exactly.
    std::optional<std::int64_t> toInteger() const;
    const QString* string() const { return std::get_if<QString>(&storage_); }
    const Array* array() const { return std::get_if<Array>(&storage_); }
    const Object* object() const { return std::get_if<Object>(&storage_); }

    const Storage& storage() const { return storage_; }

private:
    Storage storage_;
};

struct Object::Member {
    QString key;
    Value value;
};

} // namespace tavrin::coding
