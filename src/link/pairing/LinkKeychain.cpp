/*
 * Stores one link's pairing key, its pending unpairings and the items shared with the share tool.
 * Public methods build a query from service, account and perhaps access group, and mostly pass it
 * to store, readItem, readKey or remove. Keys are saved as their code in UTF-8 and validated again
 * when read. An unpairing request whose deletion failed is remembered in droppedRevocations_ until
 * a retry succeeds; that set lives only in memory, so after a restart the modification dates of
 * request and pairing decide whether the request still counts.
 */
#include "link/pairing/LinkKeychain.h"

#include "platform/settings/Bundle.h"

#include <QStringDecoder>

namespace tavrin::link {
namespace {

// Fixed names, not built from base_, so they stay the same whatever the bundle identifier is.
const QString kSharePairingService = QStringLiteral("local.tavrin-vask.ios.share-pairing");
const QString kShareRouteService = QStringLiteral("local.tavrin-vask.ios.share-route");

std::optional<PairingKey> keyFromData(const QByteArray& data) {
    // Invalid UTF-8 is repaired and then fails the code check like any other bad value.
    return PairingKey::fromSaved(QString::fromUtf8(data));
}

} // namespace

// The shared group is settled once, here. When it is empty, shareQuery and shareRouteQuery give
// nothing, and the shared methods do nothing or report no data.
LinkKeychain::LinkKeychain(Keychain& keychain, const Bundle& bundle, QString roleWord,
                           bool sharesWithExtension, const Logger* log)
    : keychain_(keychain), base_(bundle.identifierOrFallback()), roleWord_(std::move(roleWord)),
      sharedGroup_(sharesWithExtension ? sharedAccessGroup(bundle) : std::nullopt), log_(log) {}

KeychainQuery LinkKeychain::pairingQuery() const {
    KeychainQuery query;
    query.service = base_ + QStringLiteral(".pairing");
    query.account = roleWord_;
    return query;
}

// With no account set, this covers all pending unpairings of the role; revocationQuery narrows it
// to one key.
KeychainQuery LinkKeychain::revocationItems() const {
    KeychainQuery query;
    query.service = base_ + QStringLiteral(".revoked.") + roleWord_;
    return query;
}

KeychainQuery LinkKeychain::revocationQuery(const PairingKey& key) const {
    KeychainQuery query = revocationItems();
    // The service name is derived from the code, so a repeated request for one key updates the
    // same item instead of adding another.
    query.account = key.serviceName();
    return query;
}

std::optional<KeychainQuery> LinkKeychain::shareQuery() const {
    if (!sharedGroup_) {
        return std::nullopt;
    }
    KeychainQuery query;
    query.service = kSharePairingService;
    query.account = QStringLiteral("phone");
    query.accessGroup = *sharedGroup_;
    return query;
}

std::optional<KeychainQuery> LinkKeychain::shareRouteQuery() const {
    auto query = shareQuery();
    // Account and access group stay those of the shared pairing; only the service differs.
    if (query) {
        query->service = kShareRouteService;
    }
    return query;
}

void LinkKeychain::logFailure(const char* what, KeychainStatus status) const {
    if (log_ != nullptr) {
        // Only the text and the numeric status are logged, not the item's data.
        log_->error(what, static_cast<int>(status));
    }
}

// Adds first and updates only if the item is already there. The accessibility is passed only with
// the add, so changing it in a caller does not reach an item that already exists.
bool LinkKeychain::store(const QByteArray& data, const KeychainQuery& query,
                         KeychainAccessibility accessibility) {
    KeychainItem item;
    item.service = query.service.value_or(QString());
    item.account = query.account.value_or(QString());
    item.accessGroup = query.accessGroup.value_or(QString());
    item.accessible = accessibility;
    item.data = data;
    const auto added = keychain_.add(item);
    if (added == KeychainStatus::Success) {
        return true;
    }
    if (added != KeychainStatus::DuplicateItem) {
        logFailure("Pairing Keychain add failed (OSStatus {})", added);
        return false;
    }
    // The item exists: only its data changes.
    const auto updated = keychain_.update(query, data);
    if (updated != KeychainStatus::Success) {
        logFailure("Pairing Keychain update failed (OSStatus {})", updated);
        return false;
    }
    return true;
}

std::optional<KeychainItem> LinkKeychain::readItem(const KeychainQuery& query) const {
    const auto result = keychain_.copyMatching(query);
    // A missing item and a failed read look the same to callers, and neither is logged.
    if (result.status != KeychainStatus::Success || result.items.empty()) {
        return std::nullopt;
    }
    return result.items.front();
}

std::optional<PairingKey> LinkKeychain::readKey(const KeychainQuery& query) const {
    const auto item = readItem(query);
    return item ? keyFromData(item->data) : std::nullopt;
}

bool LinkKeychain::remove(const KeychainQuery& query) {
    const auto status = keychain_.remove(query);
    // A missing item counts as deleted, so deletions can be repeated, and dropRevocation succeeds
    // for a key that has no request.
    if (status == KeychainStatus::Success || status == KeychainStatus::ItemNotFound) {
        return true;
    }
    logFailure("Pairing Keychain delete failed (OSStatus {})", status);
    return false;
}

std::optional<PairingKey> LinkKeychain::readPairing() const {
    return readKey(pairingQuery());
}

bool LinkKeychain::storePairing(const PairingKey& key) {
    // Writes even when the same code is already stored; dropRevocation relies on this to make the
    // pairing newer than a request.
    return store(key.code().toUtf8(), pairingQuery(), KeychainAccessibility::WhenUnlocked);
}

bool LinkKeychain::deletePairing() {
    return remove(pairingQuery());
}

// The listing supplies only the accounts; each key then comes from its own read. Items without a
// valid code and requests dropped in this process are left out. Dates are not compared here, so a
// request older than its pairing is still returned; isStaleRevocation tells those apart.
std::vector<PairingKey> LinkKeychain::readRevocations() const {
    KeychainQuery query = revocationItems();
    query.limit = KeychainMatchLimit::All;
    const auto result = keychain_.copyMatching(query);
    std::vector<PairingKey> keys;
    if (result.status != KeychainStatus::Success) {
        return keys;
    }
    for (const auto& item : result.items) {
        if (item.account.isEmpty()) {
            continue;
        }
        KeychainQuery one = revocationItems();
        one.account = item.account;
        if (auto key = readKey(one); key && !droppedRevocations_.contains(key->code())) {
            keys.push_back(*key);
        }
    }
    return keys;
}

bool LinkKeychain::storeRevocation(const PairingKey& key) {
    if (!store(key.code().toUtf8(), revocationQuery(key), KeychainAccessibility::WhenUnlocked)) {
        return false;
    }
    // A new request overrides an earlier drop of the same key; left in the set, the code would
    // make isStaleRevocation call the new request void. It is erased only once the store has
    // succeeded.
    droppedRevocations_.erase(key.code());
    return true;
}

bool LinkKeychain::deleteRevocation(const PairingKey& key) {
    return remove(revocationQuery(key));
}

void LinkKeychain::dropRevocation(const PairingKey& key) {
    if (deleteRevocation(key)) {
        return;
    }
    droppedRevocations_.insert(key.code());
    // The memory of the drop ends with the process; a pairing written after the request makes it void
    // after a restart too.
    if (readPairing() == key) {
        // Same code, newer modification date. The comparison above matters: without it this write
        // would replace a different saved pairing.
        storePairing(key);
    }
}

void LinkKeychain::retryDroppedRevocations() {
    for (auto it = droppedRevocations_.begin(); it != droppedRevocations_.end();) {
        const auto key = PairingKey::fromSaved(*it);
        // An entry leaves the set once its item is gone, or if its code no longer forms a key,
        // since no item could then be looked up for it. The rest wait for the next call.
        if (!key || deleteRevocation(*key)) {
            it = droppedRevocations_.erase(it);
        } else {
            ++it;
        }
    }
}

bool LinkKeychain::hasRevocation(const PairingKey& key) const {
    return readItem(revocationQuery(key)).has_value() && !isStaleRevocation(key);
}

bool LinkKeychain::isStaleRevocation(const PairingKey& key) const {
    // Checked before the dates, so a dropped request is void at once, even if no pairing is saved.
    if (droppedRevocations_.contains(key.code())) {
        return true;
    }
    const auto request = readItem(revocationQuery(key));
    const auto pairing = readItem(pairingQuery());
    // A request from 10:00 is void if the same key was saved at 10:05, and live if it was saved at
    // 9:55. Equal dates leave it live, as does a missing pairing or one with another key.
    return request && pairing && keyFromData(pairing->data) == key &&
           request->modificationDate < pairing->modificationDate;
}

std::optional<PairingKey> LinkKeychain::readSharedPairing() const {
    const auto query = shareQuery();
    return query ? readKey(*query) : std::nullopt;
}

void LinkKeychain::copyPairingToShareKeychain(const PairingKey& key) {
    const auto query = shareQuery();
    if (!query) {
        return;
    }
    // An identical copy is not rewritten. A missing or unreadable one yields no key here, so the
    // store below goes ahead.
    if (const auto stored = readKey(*query); stored && stored->code() == key.code()) {
        return;
    }
    // Unlike the main pairing item, this copy is not carried to another device by a backup.
    store(key.code().toUtf8(), *query, KeychainAccessibility::WhenUnlockedThisDeviceOnly);
}

bool LinkKeychain::deleteSharedPairing() {
    const auto query = shareQuery();
    return !query || remove(*query);
}

void LinkKeychain::deleteShareRoute() {
    if (const auto query = shareRouteQuery()) {
        // The result is ignored; remove has already logged a failure if there is a log.
        remove(*query);
    }
}

std::optional<QByteArray> LinkKeychain::readShareRouteData() const {
    const auto query = shareRouteQuery();
    if (!query) {
        return std::nullopt;
    }
    const auto item = readItem(*query);
    // The bytes are returned as stored; checking their content is left to the caller.
    return item ? std::optional(item->data) : std::nullopt;
}

bool LinkKeychain::storeShareRouteData(const QByteArray& data) {
    const auto query = shareRouteQuery();
    return query && store(data, *query, KeychainAccessibility::WhenUnlockedThisDeviceOnly);
}

} // namespace tavrin::link
