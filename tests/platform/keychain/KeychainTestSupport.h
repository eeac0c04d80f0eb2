/*
 * Gives keychain tests readable failure messages and a short way to build items; googletest finds
 * the PrintTo overloads through the namespace of their arguments, so they must stay in it.
 */
#pragma once

#include "platform/keychain/Keychain.h"

#include <QString>
#include <ostream>

namespace tavrin {

// Readable failures: the status by number, an item by its attributes.
inline void PrintTo(KeychainStatus status, std::ostream* out) {
    *out << "KeychainStatus(" << static_cast<int>(status) << ")";
}

// Data appears by size only, so items differing just in equally long data print alike.
inline void PrintTo(const KeychainItem& item, std::ostream* out) {
    *out << "{" << item.service.toStdString() << ", " << item.account.toStdString() << ", "
         << item.accessGroup.toStdString() << ", accessible " << static_cast<int>(item.accessible) << ", "
         << item.data.size() << " bytes}";
}

namespace test {

inline const QString privateGroup = QStringLiteral("local.app");
inline const QString sharedGroup = QStringLiteral("group.local.app.transfer");

// An empty group leaves the choice to the keychain's add.
inline KeychainItem item(const QString& service, const QString& account, const QString& group = {},
                         const QByteArray& data = "value") {
    return KeychainItem{service, account, group, KeychainAccessibility::WhenUnlocked, data};
}

} // namespace test
} // namespace tavrin
