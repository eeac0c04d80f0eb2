/*
 * Checks how the theme choice is read from the app's defaults and how SharedTheme mirrors it into
 * a keychain access group. The defaults cases run on a fresh ini file. The fixture's tests write
 * through sync() and compare preference() with the raw stored bytes, so writing and parsing are
 * checked separately.
 */
#include "app/models/Theme.h"
#include "platform/keychain/Keychain.h"
#include "platform/settings/Defaults.h"
#include "support/TestFolder.h"

#include <gtest/gtest.h>

namespace tavrin::app {
namespace {

const QString kGroup = QStringLiteral("team.local.tavrin-vask.transfer");

TEST(ThemeTest, StoredChoiceReadsAutoForAnythingUnknown) {
    test::TestFolder folder;
    Defaults defaults(folder.file(QStringLiteral("defaults.ini")));
    EXPECT_EQ(settingsPreference(defaults), Theme::Auto);
    // Matching is exact and case-sensitive: "dark" gives Dark, but "DARK" falls back to Auto.
    const std::pair<const char*, Theme> cases[] = {
        {"light", Theme::Light}, {"dark", Theme::Dark},   {"auto", Theme::Auto},
        {"Light", Theme::Auto},  {"DARK", Theme::Auto},   {"", Theme::Auto},
    };
    for (const auto& [raw, theme] : cases) {
        defaults.set(QStringLiteral("appearance"), QString::fromLatin1(raw));
        EXPECT_EQ(settingsPreference(defaults), theme) << raw;
    }
    // A value of another type, here a bool, must also fall back to Auto.
    defaults.set(QStringLiteral("appearance"), true);
    EXPECT_EQ(settingsPreference(defaults), Theme::Auto);
}

class SharedThemeTest : public ::testing::Test {
protected:
    // Reads the item's bytes without going through SharedTheme; no match gives an empty array.
    QByteArray stored() {
        KeychainQuery query;
        query.service = QString::fromLatin1(SharedTheme::kService);
        query.account = QStringLiteral("appearance");
        query.accessGroup = kGroup;
        const auto result = keychain.copyMatching(query);
        return result.items.empty() ? QByteArray() : result.items.front().data;
    }

    // Declaration order matters: folder supplies keychain's path, and shared is built on keychain.
    test::TestFolder folder;
    Keychain keychain{folder.file(QStringLiteral("keychains")), QStringLiteral("team.app"), {kGroup}};
    SharedTheme shared{keychain, kGroup};
};

TEST_F(SharedThemeTest, AutoIsNeverWrittenIntoAnEmptyKeychainAndLaterChoicesUpdate) {
    shared.sync(Theme::Auto);
    EXPECT_EQ(keychain.copyMatching({}).status, KeychainStatus::ItemNotFound);

    shared.sync(Theme::Light);
    EXPECT_EQ(stored(), "light");
    const auto added = keychain.copyMatching({}).items;
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0].accessible, KeychainAccessibility::WhenUnlockedThisDeviceOnly);
    EXPECT_EQ(added[0].accessGroup, kGroup);

    shared.sync(Theme::Dark);
    EXPECT_EQ(stored(), "dark");
    EXPECT_EQ(shared.preference(), Theme::Dark);
    // Once an item exists, Auto must overwrite it, or "dark" would remain.
    shared.sync(Theme::Auto);
    EXPECT_EQ(stored(), "auto");
    KeychainQuery all;
    all.limit = KeychainMatchLimit::All;
    EXPECT_EQ(keychain.copyMatching(all).items.size(), 1u);
}

TEST_F(SharedThemeTest, UnreadableItemsReadAutoAndFailedWritesAreRetried) {
    KeychainItem odd{QString::fromLatin1(SharedTheme::kService), QStringLiteral("appearance"), kGroup};
    // The literal is split because \xff would otherwise take the hex digits "da" too; 5 counts
    // that byte plus "dark".
    odd.data = QByteArray("\xff""dark", 5);
    ASSERT_EQ(keychain.add(odd), KeychainStatus::Success);
    EXPECT_EQ(shared.preference(), Theme::Auto);

    // The fault hits one update only, so the same choice succeeds when synced again.
    keychain.injectFault(Keychain::Operation::Update, KeychainStatus::InputOutput);
    shared.sync(Theme::Light);
    EXPECT_EQ(shared.preference(), Theme::Auto);
    shared.sync(Theme::Light);
    EXPECT_EQ(shared.preference(), Theme::Light);

    // Without a usable group nothing is read or written.
    SharedTheme unshared{keychain, std::nullopt};
    // The item holds "light" here, so Auto shows it was not read.
    EXPECT_EQ(unshared.preference(), Theme::Auto);
    unshared.sync(Theme::Dark);
    EXPECT_EQ(stored(), "light");
}

} // namespace
} // namespace tavrin::app
