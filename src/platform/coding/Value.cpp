/*
 * Keeps an object's members in a vector sorted by key, and reads numbers out of a value in either
 * stored form. Bulk building sorts once and looks for repeats, while single inserts place each
 * member at its sorted position. Lookups use binary search, so they depend on both paths leaving
 * the same order behind.
 */
#include "platform/coding/Value.h"

#include <algorithm>
#include <cmath>

namespace tavrin::coding {
namespace {

// Compares a member with a bare key, so a search needs no temporary member. It must order keys
// exactly as the sort in fromMembers does, or the binary searches miss keys that are present.
bool keyBefore(const Object::Member& member, QStringView key) {
    return QStringView(member.key) < key;
}

} // namespace

Object::Object(const Object& other) = default;
Object::Object(Object&& other) noexcept = default;
Object& Object::operator=(const Object& other) = default;
Object& Object::operator=(Object&& other) noexcept = default;
Object::~Object() = default;

qsizetype Object::size() const {
    return static_cast<qsizetype>(members_.size());
}

bool Object::isEmpty() const {
    return members_.empty();
}

std::optional<Object> Object::fromMembers(std::vector<Member> members) {
    std::sort(members.begin(), members.end(), [](const Member& a, const Member& b) { return a.key < b.key; });
    // Comparing neighbours is enough because the sort has put equal keys side by side.
    const auto repeated = std::adjacent_find(members.begin(), members.end(),
                                             [](const Member& a, const Member& b) { return a.key == b.key; });
    if (repeated != members.end()) {
        return std::nullopt;
    }
    Object object;
    object.members_ = std::move(members);
    return object;
}

const Value* Object::find(QStringView key) const {
    const auto it = std::lower_bound(members_.begin(), members_.end(), key, keyBefore);
    // The search stops at the first key not less than `key`, which may be a different one: with
    // "a" and "c" stored, "b" lands on "c" and gives null.
    return it != members_.end() && QStringView(it->key) == key ? &it->value : nullptr;
}

void Object::insert(QString key, Value value) {
    const auto it = std::lower_bound(members_.begin(), members_.end(), QStringView(key), keyBefore);
    if (it != members_.end() && it->key == key) {
        it->value = std::move(value);
    } else {
        // Inserting at the search position keeps the order. It may also move other members, so
        // pointers from an earlier find() must not be kept across it.
        members_.insert(it, Member{std::move(key), std::move(value)});
    }
}

std::optional<bool> Value::toBool() const {
    const auto* value = std::get_if<bool>(&storage_);
    return value ? std::optional(*value) : std::nullopt;
}

std::optional<double> Value::toDouble() const {
    if (const auto* integer = std::get_if<std::int64_t>(&storage_)) {
        return static_cast<double>(*integer);
    }
    const auto* value = std::get_if<double>(&storage_);
    return value ? std::optional(*value) : std::nullopt;
}

std::optional<std::int64_t> Value::toInteger() const {
    if (const auto* integer = std::get_if<std::int64_t>(&storage_)) {
        return *integer;
    }
    const auto* value = std::get_if<double>(&storage_);
    // Doubles at or beyond 2^63 in magnitude are refused, -2^63 included: reading an integer literal
    // beyond the range gives such a double, and it must not pass for the nearest integer.
    constexpr double limit = 9223372036854775808.0;
    // The range test is written as a negation so that NaN, which fails both comparisons, is
    // refused as well. It must precede the cast, which is undefined for out-of-range doubles. 3.0
    // gives 3, while 3.5 truncates to 3, differs and is refused.
    if (!value || !(*value > -limit && *value < limit) || std::trunc(*value) != *value) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(*value);
}

} // namespace tavrin::coding
