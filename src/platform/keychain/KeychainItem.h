#pragma once

#include <QByteArray>
#include <QString>

namespace tavrin {

// When an item may be read. Only recorded: the stand-in has no device lock.
enum class KeychainAccessibility {
    WhenUnlocked, // the platform's default
    WhenUnlockedThisDeviceOnly,
};

// A generic password. Service, account and access group identify it; there is at most one item per triple.
struct KeychainItem {
    QString service;
    QString account;
    // Left empty when adding: the item goes to the process's private group.
    QString accessGroup;
    KeychainAccessibility accessible = KeychainAccessibility::WhenUnlocked;
    QByteArray data;
    // When the item was added or its data last changed, in seconds since 2001-01-01 UTC. Set by the
    // keychain (ignored when adding); within one access group a later change always has a later date.
    double modificationDate = 0;

    // Items are equal by their attributes and data; the date is the store's bookkeeping.
    bool operator==(const KeychainItem& other) const {
        return service == other.service && account == other.account && accessGroup == other.accessGroup &&
               accessible == other.accessible && data == other.data;
    }
};

} // namespace tavrin
