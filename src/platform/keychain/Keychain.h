#pragma once

#include "KeychainItem.h"
#include "KeychainQuery.h"
#include "KeychainStatus.h"

#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace tavrin {

class AppContainer;
class Bundle;

struct KeychainCopyResult {
    KeychainStatus status = KeychainStatus::ItemNotFound;
    // The matches in search order: the private group's first, each group's in the order they were added.
    std::vector<KeychainItem> items;
};

// Generic passwords kept in one file per access group inside one folder. The application and the share tool
// open the same folder: the shared group's file is read under a shared lock and replaced atomically under an
// exclusive one, so neither process sees a half-written file or loses the other's change.
//
// An operation over several groups succeeds when any group matched; when none did, the first group that could
// not be read decides the status, else it is ItemNotFound. A group file that cannot be decoded is never
// rewritten by update or remove; add keeps it aside (as "<file>.corrupt-<time>") and starts the group afresh.
//
// Use an object from one thread; several objects, in one process or several, may share a folder.
class Keychain {
public:
    enum class Operation { Add, Update, Copy, Remove };

    // `folder` is created (mode 0700) on the first write; its parent must exist. Items added without a group
    // go to `privateGroup`; the process may use that group and `sharedGroups`, and no other.
    Keychain(QString folder, QString privateGroup, QStringList sharedGroups = {});

    // Adds the item; DuplicateItem when its service, account and group are taken.
    KeychainStatus add(const KeychainItem& item);
    // Replaces the data of every match; the other attributes stay.
    KeychainStatus update(const KeychainQuery& query, const QByteArray& data);
    KeychainCopyResult copyMatching(const KeychainQuery& query);
    // Deletes every match; ItemNotFound when there was none.
    KeychainStatus remove(const KeychainQuery& query);

    // The next call of `operation` returns `status` and touches nothing. For tests of callers' failure paths.
    void injectFault(Operation operation, KeychainStatus status);

    const QString& folder() const { return folder_; }
    const QString& privateGroup() const { return groups_.front(); }

private:
    std::optional<KeychainStatus> takeFault(Operation operation);
    // The groups a query searches, or none when it names a group this process may not use.
    std::optional<QStringList> searchedGroups(const KeychainQuery& query) const;
    // Runs `edit` on the items of each searched group; it returns whether it matched any.
    KeychainStatus editMatchingGroups(const KeychainQuery& query,
                                      const std::function<bool(std::vector<KeychainItem>&)>& edit);

    QString folder_;
    QStringList groups_; // the private group first
    std::array<std::optional<KeychainStatus>, 4> faults_;
};

// The folder of the keychain files in an application container.
QString keychainFolder(const AppContainer& container);

// The bundle's shared access group when it is usable: a string ending in ".transfer" that holds no unexpanded
// build variable ("$(").
std::optional<QString> sharedAccessGroup(const Bundle& bundle);

} // namespace tavrin
