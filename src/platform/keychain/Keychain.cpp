/*
 * Stores password items in one file per access group and reports how each operation went as a
 * status. Add, update, copy and remove first take a pending injected fault, then check the group
 * against groups_, and only then reach a file through KeychainFile, which does the locking. Add
 * works on a single group, while the other three walk the searched groups in order and fold the
 * statuses into one.
 */
#include "Keychain.h"

#include "platform/runtime/Clock.h"

#include "KeychainFile.h"
#include "platform/settings/AppContainer.h"
#include "platform/settings/Bundle.h"

#include <algorithm>

namespace tavrin {
namespace {

// Folds the statuses of one operation over several groups: a match anywhere is success; otherwise the first
// group that failed decides, else nothing was found.
class GroupOutcome {
public:
    // ItemNotFound is not kept, as it is the default answer. InputOutput, then ItemNotFound, then
    // Decode gives InputOutput; one Success among them gives Success.
    void note(KeychainStatus status) {
        if (status == KeychainStatus::Success) {
            matched_ = true;
        } else if (status != KeychainStatus::ItemNotFound && !failure_) {
            failure_ = status;
        }
    }
    KeychainStatus status() const {
        return matched_ ? KeychainStatus::Success : failure_.value_or(KeychainStatus::ItemNotFound);
    }

private:
    bool matched_ = false;
    std::optional<KeychainStatus> failure_;
};

// Now, but never earlier than or equal to a date already in the group, so changes keep their order even
// when the clock is coarse or steps back.
double nextModificationDate(const std::vector<KeychainItem>& items) {
    double latest = 0;
    for (const auto& item : items) {
        latest = std::max(latest, item.modificationDate);
    }
    // The added millisecond keeps dates strictly rising within a group: with a latest date of
    // 100.0 and a clock at 99.5 the result is 100.001. An empty group simply takes the clock's
    // time, if that is past 0.001.
    return std::max(SystemClock().wallTimeSinceReferenceDate(), latest + 1e-3);
}

} // namespace

Keychain::Keychain(QString folder, QString privateGroup, QStringList sharedGroups)
    : folder_(std::move(folder)), groups_(QStringList{std::move(privateGroup)} + sharedGroups) {
    // Keeps the first occurrence, so the private group stays in front. A group listed twice would
    // otherwise be searched twice and its items returned twice.
    groups_.removeDuplicates();
}

KeychainStatus Keychain::add(const KeychainItem& item) {
    if (const auto fault = takeFault(Operation::Add)) {
        return *fault;
    }
    KeychainItem added = item;
    if (added.accessGroup.isEmpty()) {
        added.accessGroup = privateGroup();
    }
    if (!groups_.contains(added.accessGroup)) {
        return KeychainStatus::MissingEntitlement;
    }
    const KeychainFile file(folder_, added.accessGroup);
    return file.change(KeychainFile::Intent::Add, [&](std::vector<KeychainItem>& items) {
        // Comparing service and account is enough, because the file holds a single group.
        const bool taken = std::any_of(items.begin(), items.end(), [&](const KeychainItem& existing) {
            return existing.service == added.service && existing.account == added.account;
        });
        if (taken) {
            return KeychainStatus::DuplicateItem;
        }
        added.modificationDate = nextModificationDate(items);
        items.push_back(added);
        return KeychainStatus::Success;
    });
}

KeychainStatus Keychain::update(const KeychainQuery& query, const QByteArray& data) {
    if (const auto fault = takeFault(Operation::Update)) {
        return *fault;
    }
    return editMatchingGroups(query, [&](std::vector<KeychainItem>& items) {
        bool matched = false;
        // Taken before the loop, so all items changed by one update in a group share a date later
        // than any the group held.
        const double date = nextModificationDate(items);
        for (auto& item : items) {
            if (query.matches(item)) {
                item.data = data;
                item.modificationDate = date;
                matched = true;
            }
        }
        return matched;
    });
}

KeychainCopyResult Keychain::copyMatching(const KeychainQuery& query) {
    if (const auto fault = takeFault(Operation::Copy)) {
        return {*fault, {}};
    }
    const auto groups = searchedGroups(query);
    if (!groups) {
        return {KeychainStatus::MissingEntitlement, {}};
    }
    std::vector<KeychainItem> matches;
    GroupOutcome outcome;
    for (const auto& group : *groups) {
        const auto contents = KeychainFile(folder_, group).read();
        if (contents.status != KeychainStatus::Success) {
            // A group that fails has its status noted and the search goes on, so items found in
            // other groups are still returned. The status matters only if nothing matches
            // anywhere.
            outcome.note(contents.status);
        }
        for (const auto& item : contents.items) {
            if (query.matches(item)) {
                matches.push_back(item);
            }
        }
        // With a limit of one, the first match in search order wins and later groups are not read
        // at all.
        if (query.limit == KeychainMatchLimit::One && !matches.empty()) {
            matches.resize(1);
            break;
        }
    }
    if (matches.empty()) {
        return {outcome.status(), {}};
    }
    return {KeychainStatus::Success, std::move(matches)};
}

KeychainStatus Keychain::remove(const KeychainQuery& query) {
    if (const auto fault = takeFault(Operation::Remove)) {
        return *fault;
    }
    return editMatchingGroups(query, [&](std::vector<KeychainItem>& items) {
        return std::erase_if(items, [&](const KeychainItem& item) { return query.matches(item); }) > 0;
    });
}

KeychainStatus Keychain::editMatchingGroups(const KeychainQuery& query,
                                            const std::function<bool(std::vector<KeychainItem>&)>& edit) {
    const auto groups = searchedGroups(query);
    if (!groups) {
        return KeychainStatus::MissingEntitlement;
    }
    GroupOutcome outcome;
    for (const auto& group : *groups) {
        const KeychainFile file(folder_, group);
        // Turning "no match" into ItemNotFound makes KeychainFile leave that file unwritten. Each
        // group is locked and changed on its own, and a failure in one does not stop the rest.
        outcome.note(file.change(KeychainFile::Intent::Edit, [&](std::vector<KeychainItem>& items) {
            return edit(items) ? KeychainStatus::Success : KeychainStatus::ItemNotFound;
        }));
    }
    return outcome.status();
}

void Keychain::injectFault(Operation operation, KeychainStatus status) {
    faults_.at(static_cast<std::size_t>(operation)) = status;
}

std::optional<KeychainStatus> Keychain::takeFault(Operation operation) {
    // The exchange clears the slot, so a fault fires once. The array has one slot per Operation; a
    // new enumerator needs a larger array, or at() throws.
    return std::exchange(faults_.at(static_cast<std::size_t>(operation)), std::nullopt);
}

std::optional<QStringList> Keychain::searchedGroups(const KeychainQuery& query) const {
    // No group in the query means all usable groups. A named group outside the list gives nullopt,
    // which callers report as MissingEntitlement, unlike a search that finds nothing.
    if (!query.accessGroup) {
        return groups_;
    }
    if (!groups_.contains(*query.accessGroup)) {
        return std::nullopt;
    }
    return QStringList{*query.accessGroup};
}

QString keychainFolder(const AppContainer& container) {
    return container.library() + QStringLiteral("/Keychains");
}

std::optional<QString> sharedAccessGroup(const Bundle& bundle) {
    auto group = bundle.infoString(QStringLiteral("TavrinShareAccessGroup"));
    // The suffix alone is not enough: "$(PREFIX)shared.transfer" ends correctly but is refused for
    // its unexpanded variable.
    if (!group || !group->endsWith(QStringLiteral(".transfer")) || group->contains(QStringLiteral("$("))) {
        return std::nullopt;
    }
    return group;
}

} // namespace tavrin
