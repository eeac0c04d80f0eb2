#pragma once

#include "link/pairing/PairingKey.h"
#include "platform/keychain/Keychain.h"
#include "platform/runtime/Log.h"

#include <optional>
#include <set>
#include <vector>

namespace tavrin {
class Bundle;
}

namespace tavrin::link {

// The keychain items of one link: its pairing key, its pending unpairings, and (for links other than the
// phone-peer link) the copy of the pairing and the cached route shared with the share tool.
//
//   pairing key        service B + ".pairing", account = role word
//   pending unpairing  service B + ".revoked." + role word, account = the key's service name
//   shared copy        service "local.tavrin-vask.ios.share-pairing", account "phone", shared group
//   cached route       service "local.tavrin-vask.ios.share-route", account "phone", shared group
//
// B is the bundle identifier (or its fallback); the role word is "phone", "mac" or "phone-peer".
class LinkKeychain {
public:
    // `sharesWithExtension` is false for the phone-peer link, which has no shared items. `log` receives
    // the status of failed writes and deletions (the phone-peer link's pairing log), or nothing.
    LinkKeychain(Keychain& keychain, const Bundle& bundle, QString roleWord, bool sharesWithExtension,
                 const Logger* log = nullptr);

    std::optional<PairingKey> readPairing() const;
    bool storePairing(const PairingKey& key);
    bool deletePairing();

    // Pending unpairings.
    std::vector<PairingKey> readRevocations() const;
    bool storeRevocation(const PairingKey& key);
    // Deletes the item; the result only says whether it went.
    bool deleteRevocation(const PairingKey& key);
    // Deletes the item of a request that is void (the pairing was confirmed or saved afresh). A failed
    // deletion is remembered and retried, and the item is never taken for a request meanwhile; the saved
    // pairing of that key is written again, so the item is older than it after a restart as well.
    void dropRevocation(const PairingKey& key);
    void retryDroppedRevocations();
    // A live request to unpair `key` is stored.
    bool hasRevocation(const PairingKey& key) const;
    // The stored request for `key` is void: dropped, or older than the saved pairing of the same code.
    bool isStaleRevocation(const PairingKey& key) const;

    // Shared with the share tool.
    std::optional<PairingKey> readSharedPairing() const;
    void copyPairingToShareKeychain(const PairingKey& key);
    // True when there is no shared copy to delete, or it is gone.
    bool deleteSharedPairing();
    void deleteShareRoute();

    // False for the phone-peer link and when the access group is unusable: no shared items at all.
    bool hasSharedGroup() const { return sharedGroup_.has_value(); }
    std::optional<QByteArray> readShareRouteData() const;
    bool storeShareRouteData(const QByteArray& data);

private:
    KeychainQuery pairingQuery() const;
    KeychainQuery revocationItems() const;
    KeychainQuery revocationQuery(const PairingKey& key) const;
    std::optional<KeychainQuery> shareQuery() const;
    std::optional<KeychainQuery> shareRouteQuery() const;

    bool store(const QByteArray& data, const KeychainQuery& query, KeychainAccessibility accessibility);
    std::optional<KeychainItem> readItem(const KeychainQuery& query) const;
    std::optional<PairingKey> readKey(const KeychainQuery& query) const;
    bool remove(const KeychainQuery& query);
    void logFailure(const char* what, KeychainStatus status) const;

    Keychain& keychain_;
    QString base_;
    QString roleWord_;
    std::optional<QString> sharedGroup_;
    const Logger* log_;
    std::set<QString> droppedRevocations_; // codes
};

} // namespace tavrin::link
