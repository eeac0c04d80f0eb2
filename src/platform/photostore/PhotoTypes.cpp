/*
 * Converts access levels and authorization statuses to text and back. Both directions scan the
 * same constant table, so a name given for a listed value reads back as that value. The returned
 * views point at string literals and stay valid for the whole run.
 */
#include "PhotoTypes.h"

#include <array>
#include <utility>

namespace tavrin::photostore {
namespace {

constexpr std::array levelNames{std::pair{AccessLevel::AddOnly, std::string_view("add-only")},
                                std::pair{AccessLevel::ReadWrite, std::string_view("read-write")}};

constexpr std::array statusNames{
    std::pair{AuthorizationStatus::NotDetermined, std::string_view("not-determined")},
    std::pair{AuthorizationStatus::Restricted, std::string_view("restricted")},
    std::pair{AuthorizationStatus::Denied, std::string_view("denied")},
    std::pair{AuthorizationStatus::Authorized, std::string_view("authorized")},
    std::pair{AuthorizationStatus::Limited, std::string_view("limited")}};

template <class Table, class Value> std::string_view nameIn(const Table& table, Value value) {
    for (const auto& [candidate, text] : table) {
        if (candidate == value) {
            return text;
        }
    }
    // Reached by a value outside the table, such as 3 cast to AccessLevel; no table holds this
    // word, so it reads back as none.
    return "unknown";
}

// The result type comes from the table's pairs, so one template serves both enums.
template <class Table> auto valueIn(const Table& table, std::string_view text) {
    using Value = typename Table::value_type::first_type;
    for (const auto& [value, candidate] : table) {
        // The match is exact: "limited" gives Limited, while "Limited" or an empty text gives
        // none.
        if (candidate == text) {
            return std::optional<Value>(value);
        }
    }
    return std::optional<Value>();
}

} // namespace

std::string_view name(AccessLevel level) {
    return nameIn(levelNames, level);
}

std::string_view name(AuthorizationStatus status) {
    return nameIn(statusNames, status);
}

std::optional<AccessLevel> accessLevelNamed(std::string_view text) {
    return valueIn(levelNames, text);
}

std::optional<AuthorizationStatus> authorizationStatusNamed(std::string_view text) {
    return valueIn(statusNames, text);
}

} // namespace tavrin::photostore
