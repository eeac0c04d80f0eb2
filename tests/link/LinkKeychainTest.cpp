/*
 * Checks how LinkKeychain keeps pairings, revocation requests and the shared copy of a pairing in
 * one Keychain. Each test gets a fresh Keychain in its own test folder and puts one or two
 * LinkKeychain objects over it. Values are written through one object and read back through the
 * same one, through a second one, or from the Keychain directly. Injected faults make a chosen
 * Keychain operation fail, which shows when LinkKeychain writes and how it carries on after a
 * removal that did not work.
 */
#include "link/pairing/LinkKeychain.h"

#include "platform/settings/Bundle.h"
#include "support/TestFolder.h"

#include <gtest/gtest.h>

namespace tavrin::link {
namespace {

const QString kCode = QStringLiteral("00112233445566778899aabbccddeeff");
const QString kOther = QStringLiteral("ffeeddccbbaa99887766554433221100");

class LinkKeychainTest : public ::testing::Test {
protected:
    Keychain makeKeychain() {
        // The bundle must yield a shared access group, because the optional is dereferenced here.
        return Keychain(folder.file(QStringLiteral("Keychains")), bundle.identifierOrFallback(),
                        QStringList{*sharedAccessGroup(bundle)});
    }

    // Declaration order matters: makeKeychain() uses folder and bundle while keychain is being
    // initialised, so both have to stand above it.
    tavrin::test::TestFolder folder;
    Bundle bundle = Bundle::compiledDefaults();
    Keychain keychain = makeKeychain();
    PairingKey key = *PairingKey::fromSaved(kCode);
};

TEST_F(LinkKeychainTest, LinksOfDifferentKindsNeverSeeEachOthersItems) {
    LinkKeychain phone(keychain, bundle, QStringLiteral("phone"), true);
    LinkKeychain phonePeer(keychain, bundle, QStringLiteral("phone-peer"), false);
    ASSERT_TRUE(phone.storePairing(key));
    ASSERT_TRUE(phone.storeRevocation(*PairingKey::fromSaved(kOther)));
    EXPECT_EQ(phone.readPairing(), key);
    EXPECT_FALSE(phonePeer.readPairing());
    EXPECT_TRUE(phonePeer.readRevocations().empty());
    // Finding the one request here shows that it was stored, so the empty list above comes from
    // the separation of the two kinds.
    EXPECT_EQ(phone.readRevocations().size(), 1u);
}

TEST_F(LinkKeychainTest, StoredValuesThatAreNotCodesReadAsNoKey) {
    LinkKeychain phone(keychain, bundle, QStringLiteral("phone"), true);
    // The first value has only hex digits but is 23 long, the second has the right 32 characters
    // but in upper case, and the third is 32 bytes long but starts with two bytes that are not
    // valid UTF-8.
    for (const QByteArray& bad : {QByteArray(23, 'a'), QByteArray("00112233445566778899AABBCCDDEEFF"),
                                  QByteArray("\xff\xfe" + QByteArray(30, 'a'))}) {
        // Clears the item of the round before, so that each add starts without one; in the first
        // round there is nothing to remove.
        keychain.remove({.service = bundle.identifierOrFallback() + QStringLiteral(".pairing")});
        // Goes past storePairing(), which takes a finished PairingKey and so could not store such
        // bytes. Service and account have to match what readPairing() looks up, or the test would
        // find no item at all.
        ASSERT_EQ(keychain.add({bundle.identifierOrFallback() + QStringLiteral(".pairing"),
                                QStringLiteral("phone"),
                                {},
                                KeychainAccessibility::WhenUnlocked,
                                bad}),
                  KeychainStatus::Success);
        EXPECT_FALSE(phone.readPairing()) << bad.toStdString();
    }
}

TEST_F(LinkKeychainTest, StoringAgainReplacesOnlyTheDataAndDeletingNothingSucceeds) {
    LinkKeychain phone(keychain, bundle, QStringLiteral("phone"), true);
    ASSERT_TRUE(phone.storePairing(key));
    ASSERT_TRUE(phone.storePairing(*PairingKey::fromSaved(kOther)));
    EXPECT_EQ(phone.readPairing()->code(), kOther);
    EXPECT_TRUE(phone.deletePairing());
    EXPECT_TRUE(phone.deletePairing()) << "a missing item counts as deleted";
    EXPECT_FALSE(phone.readPairing());
}

TEST_F(LinkKeychainTest, SharedCopyIsWrittenOnlyWhenItDiffers) {
    LinkKeychain phone(keychain, bundle, QStringLiteral("phone"), true);
    phone.copyPairingToShareKeychain(key);
    EXPECT_EQ(phone.readSharedPairing(), key);
    // With this fault, replacing the item by a removal and a new add would lose it, and the count
    // below would be 0 instead of 1.
    keychain.injectFault(Keychain::Operation::Add, KeychainStatus::InputOutput);
    phone.copyPairingToShareKeychain(key); // would fail if it wrote
    keychain.injectFault(Keychain::Operation::Add, KeychainStatus::Success);
    const auto item =
        keychain.copyMatching({.service = QStringLiteral("local.tavrin-vask.ios.share-pairing")});
    ASSERT_EQ(item.items.size(), 1u);
    EXPECT_EQ(item.items.front().accessible, KeychainAccessibility::WhenUnlockedThisDeviceOnly);
}

TEST_F(LinkKeychainTest, AnUnusableAccessGroupDisablesTheSharedItems) {
    for (const char* group : {"group.$(TEAM).transfer", "group.example.shared", ""}) {
        Bundle odd = Bundle::compiledDefaults();
        // Only this copy of the bundle gets the odd group; the keychain was built from the
        // fixture's bundle and keeps its usual one.
        odd.setInfoValue(QStringLiteral("TavrinShareAccessGroup"), QString::fromLatin1(group));
        LinkKeychain phone(keychain, odd, QStringLiteral("phone"), true);
        phone.copyPairingToShareKeychain(key);
        EXPECT_FALSE(phone.readSharedPairing()) << group;
        // Deleting reports success although the shared items are disabled, while storing below
        // reports failure.
        EXPECT_TRUE(phone.deleteSharedPairing()) << group;
        EXPECT_FALSE(phone.storeShareRouteData("{}")) << group;
    }
}

TEST_F(LinkKeychainTest, ARequestOlderThanALaterSaveOfTheSameCodeIsStale) {
    LinkKeychain phonePeer(keychain, bundle, QStringLiteral("phone-peer"), false);
    // The order of the saves decides: request then pairing makes the request stale, and storing
    // the request once more after the pairing makes it live again.
    ASSERT_TRUE(phonePeer.storeRevocation(key));
    ASSERT_TRUE(phonePeer.storePairing(key));
    EXPECT_TRUE(phonePeer.isStaleRevocation(key));
    EXPECT_FALSE(phonePeer.hasRevocation(key));

    ASSERT_TRUE(phonePeer.storeRevocation(key)); // a request made after the save is live
    EXPECT_FALSE(phonePeer.isStaleRevocation(key));
    EXPECT_TRUE(phonePeer.hasRevocation(key));
}

TEST_F(LinkKeychainTest, AFailedDropIsRememberedAndRetried) {
    LinkKeychain phonePeer(keychain, bundle, QStringLiteral("phone-peer"), false);
    ASSERT_TRUE(phonePeer.storeRevocation(key));
    // The removal inside dropRevocation() fails, so the item stays in the keychain and has to be
    // told apart from a live request.
    keychain.injectFault(Keychain::Operation::Remove, KeychainStatus::InputOutput);
    phonePeer.dropRevocation(key);
    EXPECT_TRUE(phonePeer.isStaleRevocation(key)) << "never taken for a request while it waits";
    EXPECT_TRUE(phonePeer.readRevocations().empty());
    // Nothing resets the fault before this call, yet the item is expected to be gone after it.
    phonePeer.retryDroppedRevocations();
    EXPECT_FALSE(keychain.copyMatching({.account = key.serviceName()}).items.size());
    EXPECT_FALSE(phonePeer.isStaleRevocation(key));
}

} // namespace
} // namespace tavrin::link
