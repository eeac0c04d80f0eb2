#pragma once

#include "KeychainItem.h"

#include <QString>
#include <optional>

namespace tavrin {

enum class KeychainMatchLimit { One, All };

// Selects generic passwords. An absent attribute matches any value; without an access group every group the
// process may use is searched, its private group first.
struct KeychainQuery {
    std::optional<QString> service;
    std::optional<QString> account;
    std::optional<QString> accessGroup;
    std::optional<KeychainAccessibility> accessible;
    // How many matches copyMatching() returns; update and remove always act on every match.
    KeychainMatchLimit limit = KeychainMatchLimit::One;

    bool matches(const KeychainItem& item) const {
        return (!service || *service == item.service) && (!account || *account == item.account) &&
               (!accessGroup || *accessGroup == item.accessGroup) &&
               (!accessible || *accessible == item.accessible);
    }
};

} // namespace tavrin
