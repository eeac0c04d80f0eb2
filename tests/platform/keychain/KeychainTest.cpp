/*
 * Exercises a folder-backed keychain: what makes two items the same, how queries select items,
 * which access groups a caller may use, and how injected failures behave. Most tests run on a
 * fixture that builds its own folder and a keychain with one private and one shared group. They
 * add items and then read them back through copyMatching, so a change is judged by what a later
 * query returns as well as by its status. Setup steps mostly use ASSERT, so a test stops before it
 * inspects items that were not stored. Two further tests cover picking the shared group from a
 * bundle value and the order of modification dates.
 */
#include "platform/keychain/Keychain.h"

#include "KeychainTestSupport.h"
#include "platform/settings/Bundle.h"
#include "support/TestFolder.h"

#include <QVariant>
#include <gtest/gtest.h>

namespace tavrin {
namespace {

using test::item;
using test::privateGroup;
using test::sharedGroup;

// The fields not set here keep their defaults, so the query does not restrict access group or
// accessibility. Tests that need a narrower query set those fields on the returned copy.
KeychainQuery queryFor(const QString& service, const QString& account) {
    return KeychainQuery{.service = service, .account = account};
}

// "a b" -> {"a", "b"}
QStringList names(const char* spaced) {
    // Skipping empty parts makes an empty string give an empty list instead of a list holding one
    // empty name.
    return QString::fromLatin1(spaced).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// Keeps the order and the duplicates of the result, so comparing the list also checks the order of
// items. Two items with account "phone" in different groups give {"phone", "phone"}.
QStringList accountsOf(const KeychainCopyResult& result) {
    QStringList accounts;
    for (const auto& found : result.items) {
        accounts.append(found.account);
    }
    return accounts;
}

class KeychainTest : public ::testing::Test {
protected:
    // Must be declared before the keychain: members are initialised in this order and the
    // keychain's path comes from root. Destruction runs the other way round, so the keychain goes
    // before its folder object.
    test::TestFolder root;
    Keychain keychain{root.file(QStringLiteral("Keychains")), privateGroup, {sharedGroup}};
};

TEST_F(KeychainTest, AddWithoutGroupGoesToThePrivateGroup) {
    ASSERT_EQ(keychain.add(item(QStringLiteral("b.pairing"), QStringLiteral("phone"))),
              KeychainStatus::Success);

    const auto found = keychain.copyMatching(queryFor(QStringLiteral("b.pairing"), QStringLiteral("phone")));
    ASSERT_EQ(found.status, KeychainStatus::Success);
    ASSERT_EQ(found.items.size(), 1u);
    // The item was added with an empty group, yet it comes back carrying the private group, so the
    // group is filled in when the item is added.
    EXPECT_EQ(found.items.front(), item(QStringLiteral("b.pairing"), QStringLiteral("phone"), privateGroup));

    // The same service and account, narrowed to the shared group, must find nothing; otherwise the
    // item would have been stored in both groups.
    auto inShared = queryFor(QStringLiteral("b.pairing"), QStringLiteral("phone"));
    inShared.accessGroup = sharedGroup;
    EXPECT_EQ(keychain.copyMatching(inShared).status, KeychainStatus::ItemNotFound);
}

TEST_F(KeychainTest, DuplicatesAreSameServiceAccountAndGroup) {
    ASSERT_EQ(keychain.add(item(QStringLiteral("s"), QStringLiteral("a"), {}, "first")),
              KeychainStatus::Success);

    // Differs from the stored item in data and accessibility, and names the group the first one
    // left empty. It still counts as a duplicate, so neither of those fields is part of an item's
    // identity, and an empty group means the private one.
    auto again = item(QStringLiteral("s"), QStringLiteral("a"), privateGroup, "second");
    again.accessible = KeychainAccessibility::WhenUnlockedThisDeviceOnly;
    EXPECT_EQ(keychain.add(again), KeychainStatus::DuplicateItem);
    // A refused add must leave the stored data untouched, not overwrite it.
    EXPECT_EQ(keychain.copyMatching(queryFor(QStringLiteral("s"), QStringLiteral("a"))).items.at(0).data,
              "first");

    // Changing one part of the identity at a time, first the group, then the account, then the
    // service, makes a separate item.
    EXPECT_EQ(keychain.add(item(QStringLiteral("s"), QStringLiteral("a"), sharedGroup)),
              KeychainStatus::Success);
    EXPECT_EQ(keychain.add(item(QStringLiteral("s"), QStringLiteral("other"))), KeychainStatus::Success);
    EXPECT_EQ(keychain.add(item(QStringLiteral("other"), QStringLiteral("a"))), KeychainStatus::Success);
}

TEST_F(KeychainTest, UpdateReplacesOnlyTheData) {
    auto shared = item(QStringLiteral("share-pairing"), QStringLiteral("phone"), sharedGroup, "old");
    // Not the value the item helper sets, so the whole-item comparison below would notice an
    // update that reset the accessibility.
    shared.accessible = KeychainAccessibility::WhenUnlockedThisDeviceOnly;
    ASSERT_EQ(keychain.add(shared), KeychainStatus::Success);

    // No group in the query: found in the shared group all the same.
    EXPECT_EQ(keychain.update(queryFor(QStringLiteral("share-pairing"), QStringLiteral("phone")), "new"),
              KeychainStatus::Success);
    // The local copy takes over the one expected change. Comparing whole items then shows that
    // group and accessibility survived the update.
    shared.data = "new";
    const auto found =
        keychain.copyMatching(queryFor(QStringLiteral("share-pairing"), QStringLiteral("phone")));
    ASSERT_EQ(found.items.size(), 1u);
    EXPECT_EQ(found.items.front(), shared);

    EXPECT_EQ(keychain.update(queryFor(QStringLiteral("share-pairing"), QStringLiteral("mac")), "x"),
              KeychainStatus::ItemNotFound);
    // Accessibility in a query is a filter, not a new value to store. The item is
    // WhenUnlockedThisDeviceOnly, so asking for WhenUnlocked matches nothing and the update
    // reports ItemNotFound.
    auto otherAccessibility = queryFor(QStringLiteral("share-pairing"), QStringLiteral("phone"));
    otherAccessibility.accessible = KeychainAccessibility::WhenUnlocked;
    EXPECT_EQ(keychain.update(otherAccessibility, "x"), KeychainStatus::ItemNotFound);
}

TEST_F(KeychainTest, AbsentAttributesMatchAnything) {
    // Shares its account with a private item, so the cases below have to tell the two "phone"
    // items apart by service, group or accessibility. It is added last, which makes the expected
    // order of the first case the order of adding as well.
    auto deviceOnly = item(QStringLiteral("route"), QStringLiteral("phone"), sharedGroup);
    deviceOnly.accessible = KeychainAccessibility::WhenUnlockedThisDeviceOnly;
    ASSERT_EQ(keychain.add(item(QStringLiteral("b.revoked.phone"), QStringLiteral("k1"))),
              KeychainStatus::Success);
    ASSERT_EQ(keychain.add(item(QStringLiteral("b.revoked.phone"), QStringLiteral("k2"))),
              KeychainStatus::Success);
    ASSERT_EQ(keychain.add(item(QStringLiteral("b.pairing"), QStringLiteral("phone"))),
              KeychainStatus::Success);
    ASSERT_EQ(keychain.add(deviceOnly), KeychainStatus::Success);

    struct Case {
        const char* name;
        KeychainQuery query;
        QStringList accounts;
    };
    const Case cases[] = {
        {"everything, private group first", {}, names("k1 k2 phone phone")},
        {"service", {.service = QStringLiteral("b.revoked.phone")}, names("k1 k2")},
        {"account", {.account = QStringLiteral("phone")}, names("phone phone")},
        {"group", {.accessGroup = sharedGroup}, names("phone")},
        {"accessibility", {.accessible = KeychainAccessibility::WhenUnlockedThisDeviceOnly}, names("phone")},
        {"service and group", {.service = QStringLiteral("b.pairing"), .accessGroup = sharedGroup}, {}},
    };
    // Each case is copied, not bound by reference, because the body changes the query's limit and
    // the table is const.
    for (auto [name, query, accounts] : cases) {
        query.limit = KeychainMatchLimit::All;
        const auto found = keychain.copyMatching(query);
        // No match is a status of its own: an empty expected list must come with ItemNotFound,
        // never with Success and no items.
        EXPECT_EQ(found.status, accounts.isEmpty() ? KeychainStatus::ItemNotFound : KeychainStatus::Success)
            << name;
        EXPECT_EQ(accountsOf(found), accounts) << name;

        // With limit One the result must be the first item of what All returned: "k1" out of "k1
        // k2". The mid call gives an empty list for the case without matches, so that case needs
        // no branch.
        query.limit = KeychainMatchLimit::One;
        EXPECT_EQ(accountsOf(keychain.copyMatching(query)), accounts.mid(0, 1)) << name;
    }
}

TEST_F(KeychainTest, RemoveDeletesEveryMatch) {
    for (const auto* account : {"k1", "k2", "k3"}) {
        ASSERT_EQ(keychain.add(item(QStringLiteral("b.revoked.phone"), QString::fromLatin1(account))),
                  KeychainStatus::Success);
    }
    // Lies in the shared group while k1 to k3 are private, so a removal that names no group has to
    // reach across groups.
    ASSERT_EQ(keychain.add(item(QStringLiteral("b.revoked.phone"), QStringLiteral("k4"), sharedGroup)),
              KeychainStatus::Success);
    // This service begins with the removed one's full name, so its item survives only if services
    // are compared whole and not by prefix.
    ASSERT_EQ(keychain.add(item(QStringLiteral("b.revoked.phone-peer"), QStringLiteral("k1"))),
              KeychainStatus::Success);

    const KeychainQuery revocations{.service = QStringLiteral("b.revoked.phone"),
                                    .limit = KeychainMatchLimit::All};
    EXPECT_EQ(keychain.remove(revocations), KeychainStatus::Success);
    EXPECT_EQ(keychain.copyMatching(revocations).status, KeychainStatus::ItemNotFound);
    // A removal that matches nothing reports ItemNotFound; callers that only want the items gone
    // must accept that status too.
    EXPECT_EQ(keychain.remove(revocations), KeychainStatus::ItemNotFound);
    EXPECT_EQ(accountsOf(keychain.copyMatching({.service = QStringLiteral("b.revoked.phone-peer")})),
              QStringList{QStringLiteral("k1")});
}

TEST_F(KeychainTest, GroupsTheProcessMayNotUseAreRefused) {
    // Neither the fixture's private group nor in its list of shared groups.
    const QString foreign = QStringLiteral("group.other.transfer");
    EXPECT_EQ(keychain.add(item(QStringLiteral("s"), QStringLiteral("a"), foreign)),
              KeychainStatus::MissingEntitlement);
    // Naming the group is enough to be refused. The status differs from ItemNotFound, so a caller
    // can tell a forbidden group from an empty one.
    const KeychainQuery query{.accessGroup = foreign};
    EXPECT_EQ(keychain.copyMatching(query).status, KeychainStatus::MissingEntitlement);
    EXPECT_EQ(keychain.update(query, "x"), KeychainStatus::MissingEntitlement);
    EXPECT_EQ(keychain.remove(query), KeychainStatus::MissingEntitlement);
    // Shows that the refused calls created no storage. This holds only while the test makes no
    // successful add before it.
    EXPECT_FALSE(QDir(keychain.folder()).exists());
}

TEST_F(KeychainTest, AnotherProcessSharesOnlyTheSharedGroup) {
    // A second object on the same folder, with a private group of its own, plays the other
    // process. The folder and the shared group are all that the two have in common.
    Keychain shareTool(keychain.folder(), QStringLiteral("local.app.share"), {sharedGroup});
    ASSERT_EQ(keychain.add(item(QStringLiteral("b.pairing"), QStringLiteral("phone"))),
              KeychainStatus::Success);
    ASSERT_EQ(
        keychain.add(item(QStringLiteral("share-pairing"), QStringLiteral("phone"), sharedGroup, "code")),
        KeychainStatus::Success);

    // The item exists in the folder but belongs to a group this keychain does not list. As the
    // query names no group, the result is ItemNotFound and not MissingEntitlement.
    EXPECT_EQ(shareTool.copyMatching({.service = QStringLiteral("b.pairing")}).status,
              KeychainStatus::ItemNotFound);
    const auto copy = shareTool.copyMatching({.service = QStringLiteral("share-pairing")});
    ASSERT_EQ(copy.items.size(), 1u);
    EXPECT_EQ(copy.items.front().data, "code");

    ASSERT_EQ(shareTool.update({.service = QStringLiteral("share-pairing")}, "changed"),
              KeychainStatus::Success);
    // The first object has to see what the second one wrote, so a Keychain must not answer from
    // items it remembered earlier.
    EXPECT_EQ(keychain.copyMatching({.service = QStringLiteral("share-pairing")}).items.at(0).data,
              "changed");
}

TEST_F(KeychainTest, InjectedFaultHitsTheNextCallOnly) {
    // Given as a plain number, this status must come back unchanged from the call that fails.
    const auto status = KeychainStatus{-25308};
    const KeychainQuery pairing = queryFor(QStringLiteral("b.pairing"), QStringLiteral("phone"));
    ASSERT_EQ(keychain.add(item(QStringLiteral("b.pairing"), QStringLiteral("phone"), {}, "kept")),
              KeychainStatus::Success);

    // The fault is used up by the first copy, so the identical second query succeeds.
    keychain.injectFault(Keychain::Operation::Copy, status);
    EXPECT_EQ(keychain.copyMatching(pairing).status, status);
    EXPECT_EQ(keychain.copyMatching(pairing).status, KeychainStatus::Success);

    keychain.injectFault(Keychain::Operation::Update, status);
    EXPECT_EQ(keychain.update(pairing, "lost"), status);
    keychain.injectFault(Keychain::Operation::Remove, status);
    EXPECT_EQ(keychain.remove(pairing), status);
    keychain.injectFault(Keychain::Operation::Add, status);
    EXPECT_EQ(keychain.add(item(QStringLiteral("b.pairing"), QStringLiteral("mac"))), status);
    // None of the failed calls touched the items, and each fault was used up.
    EXPECT_EQ(accountsOf(keychain.copyMatching({.limit = KeychainMatchLimit::All})),
              QStringList{QStringLiteral("phone")});
    EXPECT_EQ(keychain.copyMatching(pairing).items.at(0).data, "kept");

    // The same kinds of call now succeed, so the failures above came from the faults and not from
    // the arguments. The update has to precede the removal, which takes away its item.
    EXPECT_EQ(keychain.add(item(QStringLiteral("b.pairing"), QStringLiteral("mac"))),
              KeychainStatus::Success);
    EXPECT_EQ(keychain.update(pairing, "new"), KeychainStatus::Success);
    EXPECT_EQ(keychain.remove(pairing), KeychainStatus::Success);
}

TEST(SharedAccessGroup, NeedsATransferSuffixAndNoBuildVariable) {
    struct Case {
        QVariant value;
        std::optional<QString> group;
    };
    // The suffix must stand at the very end, so "group.local.app.transfer.old" is refused. A
    // "$(...)" left in the text is refused at the start or in the middle, even when the suffix is
    // right. A number and an invalid QVariant give no group either.
    const Case cases[] = {
        {QStringLiteral("group.local.app.transfer"), QStringLiteral("group.local.app.transfer")},
        {QStringLiteral("group.local.app"), std::nullopt},
        {QStringLiteral("group.local.app.transfer.old"), std::nullopt},
        {QStringLiteral("$(TEAM_ID).group.transfer"), std::nullopt},
        {QStringLiteral("group.$(SUFFIX).transfer"), std::nullopt},
        {42, std::nullopt},
        {QVariant(), std::nullopt},
    };
    for (const auto& [value, group] : cases) {
        // Each case starts from a new Bundle, so a value set for one does not carry over to the
        // next.
        Bundle bundle = Bundle::compiledDefaults();
        bundle.setInfoValue(QStringLiteral("TavrinShareAccessGroup"), value);
        EXPECT_EQ(sharedAccessGroup(bundle), group) << value.toString().toStdString();
    }
}

} // namespace
} // namespace tavrin

namespace tavrin {
namespace {

TEST(KeychainDates, EveryChangeInAGroupIsLaterThanTheOnesBefore) {
    test::TestFolder folder;
    Keychain keychain(folder.file(QStringLiteral("Keychains")), QStringLiteral("private"));
    // The group stays empty, so both items land in the private group and their dates are compared
    // within one group.
    KeychainItem first{QStringLiteral("s"), QStringLiteral("first"), {}, KeychainAccessibility::WhenUnlocked, "1"};
    KeychainItem second = first;
    second.account = QStringLiteral("second");
    ASSERT_EQ(keychain.add(first), KeychainStatus::Success);
    ASSERT_EQ(keychain.add(second), KeychainStatus::Success);
    // Queries again on each call and so returns the current date. It relies on the item being
    // present, which the asserted adds ensure.
    const auto dateOf = [&](const QString& account) {
        return keychain.copyMatching({.service = QStringLiteral("s"), .account = account}).items.at(0).modificationDate;
    };
    // Kept in a variable before the update below, which gives this item a new date.
    const double firstAdded = dateOf(QStringLiteral("first"));
    EXPECT_GT(firstAdded, 0.0);
    // The comparison is strict although the calls follow each other without a pause: equal dates
    // would fail, so a clock reading too coarse to separate them is not enough.
    EXPECT_GT(dateOf(QStringLiteral("second")), firstAdded);
    ASSERT_EQ(keychain.update({.service = QStringLiteral("s"), .account = QStringLiteral("first")}, "2"),
              KeychainStatus::Success);
    // The update moves the first item from the earliest date to the latest, past an item that was
    // added after it.
    EXPECT_GT(dateOf(QStringLiteral("first")), dateOf(QStringLiteral("second")));
}

} // namespace
} // namespace tavrin
