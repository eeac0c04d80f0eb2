/*
 * Implements comparison, lookup and conversion for property-list values. Dictionary keeps its
 * entries in a vector sorted by key without duplicates: the constructor sets up that order, insert
 * preserves it, and the binary searches and entry-by-entry equality depend on it. Value and
 * Dictionary equality call each other for nested contents, so reals are compared by their bits at
 * every depth.
 */
#include "platform/plist/Value.h"

#include <algorithm>
#include <bit>
#include <limits>

namespace tavrin::plist {
namespace {

bool sameBits(double a, double b) {
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

} // namespace

std::optional<std::int64_t> Integer::toSigned() const {
    // A negative integer was built from a signed 64-bit value, so it fits. The sign has to be
    // tested as well as the bits, because -1 and UINT64_MAX have the same bits.
    if (!negative_ && bits_ > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(bits_);
}

std::optional<std::uint64_t> Integer::toUnsigned() const {
    if (negative_) {
        return std::nullopt;
    }
    return bits_;
}

bool Date::operator==(const Date& other) const {
    return sameBits(secondsSince2001, other.secondsSince2001);
}

Dictionary::Dictionary(std::initializer_list<Entry> entries) : Dictionary(std::vector<Entry>(entries)) {}

Dictionary::Dictionary(std::vector<Entry> entries) : entries_(std::move(entries)) {
    const auto byKey = [](const Entry& a, const Entry& b) { return a.key < b.key; };
    // The sort must be stable: equal keys stay in the order given, so the last of a run is the one
    // added last.
    std::stable_sort(entries_.begin(), entries_.end(), byKey);
    // Of equal keys the later one wins: keep the last of each run.
    auto kept = entries_.begin();
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        const auto next = std::next(it);
        // With a=1, a=2, b=3, the first entry is skipped because its neighbour has the same key,
        // a=2 moves to slot 0 and b=3 to slot 1, and the erase below drops slot 2.
        if (next == entries_.end() || next->key != it->key) {
            // Until something is dropped, both iterators name the same entry, and moving it onto
            // itself could lose its contents.
            if (kept != it) {
                *kept = std::move(*it);
            }
            ++kept;
        }
    }
    entries_.erase(kept, entries_.end());
}

Dictionary::Dictionary(const Dictionary& other) = default;
Dictionary::Dictionary(Dictionary&& other) noexcept = default;
Dictionary& Dictionary::operator=(const Dictionary& other) = default;
Dictionary& Dictionary::operator=(Dictionary&& other) noexcept = default;
Dictionary::~Dictionary() = default;

qsizetype Dictionary::size() const {
    return static_cast<qsizetype>(entries_.size());
}

bool Dictionary::isEmpty() const {
    return entries_.empty();
}

// The result points into entries_, so inserting a new key can leave it dangling or on another
// entry.
const Value* Dictionary::value(const QString& key) const {
    const auto it = std::lower_bound(entries_.begin(), entries_.end(), key,
                                     [](const Entry& entry, const QString& k) { return entry.key < k; });
    return it != entries_.end() && it->key == key ? &it->value : nullptr;
}

const QString* Dictionary::string(const QString& key) const {
    const Value* found = value(key);
    return found != nullptr ? found->asString() : nullptr;
}

const QByteArray* Dictionary::data(const QString& key) const {
    const Value* found = value(key);
    return found != nullptr ? found->asData() : nullptr;
}

const Integer* Dictionary::integer(const QString& key) const {
    const Value* found = value(key);
    return found != nullptr ? found->asInteger() : nullptr;
}

void Dictionary::insert(QString key, Value value) {
    const auto it = std::lower_bound(entries_.begin(), entries_.end(), key,
                                     [](const Entry& entry, const QString& k) { return entry.key < k; });
    if (it != entries_.end() && it->key == key) {
        it->value = std::move(value);
    } else {
        // Inserting at the lower bound keeps the order but shifts the later entries; for many
        // keys, the vector constructor sorts once instead.
        entries_.insert(it, Entry{std::move(key), std::move(value)});
    }
}

bool Dictionary::operator==(const Dictionary& other) const {
    return std::equal(entries_.begin(), entries_.end(), other.entries_.begin(), other.entries_.end(),
                      [](const Entry& a, const Entry& b) { return a.key == b.key && a.value == b.value; });
}

Value::Value(const Value& other) = default;
Value::Value(Value&& other) noexcept = default;
Value& Value::operator=(const Value& other) = default;
Value& Value::operator=(Value&& other) noexcept = default;
Value::~Value() = default;

std::optional<bool> Value::asBool() const {
    const auto* value = std::get_if<bool>(&storage_);
    return value ? std::optional(*value) : std::nullopt;
}

std::optional<std::int64_t> Value::asInt64() const {
    const auto* value = std::get_if<Integer>(&storage_);
    // Empty both for another type and for an integer above INT64_MAX.
    return value ? value->toSigned() : std::nullopt;
}

std::optional<double> Value::asReal() const {
    const auto* value = std::get_if<double>(&storage_);
    return value ? std::optional(*value) : std::nullopt;
}

std::optional<Date> Value::asDate() const {
    const auto* value = std::get_if<Date>(&storage_);
    return value ? std::optional(*value) : std::nullopt;
}

bool Value::operator==(const Value& other) const {
    const auto* real = std::get_if<double>(&storage_);
    const auto* otherReal = std::get_if<double>(&other.storage_);
    // The variant's own comparison would use == on doubles. Dates, arrays and dictionaries get the
    // bitwise rule through their own operators.
    if (real && otherReal) {
        return sameBits(*real, *otherReal);
    }
    return storage_ == other.storage_;
}

} // namespace tavrin::plist
