/*
 * Checks how Keychain keeps its items on disk: one file per access group, private modes, file
 * names that stay inside the folder, and what happens when a file cannot be decoded. The tests go
 * through the public calls and then look at the folder itself, or plant bytes there first and
 * watch how the calls respond. The last test lets two Keychain objects edit the same group's file
 * from two threads.
 */
#include "KeychainTestSupport.h"
#include "platform/keychain/Keychain.h"
#include "platform/keychain/KeychainFile.h"
#include "support/TestFolder.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>

namespace tavrin {
namespace {

using test::item;
using test::privateGroup;
using test::sharedGroup;

// lstat() describes a symbolic link itself instead of following it. The mask drops the file type
// and leaves the permission bits. If the call fails, the mode reads as 0 and the test goes on.
mode_t modeOf(const QString& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &info), 0) << path.toStdString();
    return info.st_mode & 0777;
}

QByteArray contentsOf(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

// A failed ASSERT leaves just this helper, so the calling test carries on with its next line.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Hidden and System bring in dot files and special files, so leftovers cannot escape notice.
// Sorting by name gives the lists a fixed order to compare with.
QStringList entriesOf(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

class KeychainStorageTest : public ::testing::Test {
protected:
    QString folder() const { return root.file(QStringLiteral("Keychains")); }
    QString fileOf(const QString& group) const {
        return folder() + QLatin1Char('/') + KeychainFile::fileName(group);
    }

    // Has to be declared before keychain: members are initialized in order, and keychain's
    // initializer calls folder(), which reads root.
    test::TestFolder root;
    Keychain keychain{folder(), privateGroup, {sharedGroup}};
};

TEST_F(KeychainStorageTest, FilesArePrivateAndReplacedWhole) {
    // The folder exists beforehand with wider permissions, so the 0700 expected below shows that
    // the keychain tightens a folder it did not create.
    ASSERT_EQ(::mkdir(QFile::encodeName(folder()).constData(), 0755), 0);
    // Editing nothing makes no file.
    EXPECT_EQ(keychain.update({}, "x"), KeychainStatus::ItemNotFound);
    EXPECT_EQ(keychain.remove({}), KeychainStatus::ItemNotFound);
    EXPECT_EQ(entriesOf(folder()), QStringList());

    ASSERT_EQ(keychain.add(item(QStringLiteral("s"), QStringLiteral("a"), sharedGroup)),
              KeychainStatus::Success);
    // The query names no group, yet it finds the item in the shared group.
    ASSERT_EQ(keychain.update({.service = QStringLiteral("s")}, "changed"), KeychainStatus::Success);
    // Same service and account as the shared item, but without a group it goes to the private one.
    // That is no duplicate, because items are kept apart by group.
    ASSERT_EQ(keychain.add(item(QStringLiteral("s"), QStringLiteral("a"))), KeychainStatus::Success);

    EXPECT_EQ(modeOf(folder()), 0700u);
    // One file per group and no temporary left behind.
    EXPECT_EQ(entriesOf(folder()),
              (QStringList{KeychainFile::fileName(sharedGroup), KeychainFile::fileName(privateGroup)}));
    for (const auto& group : {privateGroup, sharedGroup}) {
        EXPECT_EQ(modeOf(fileOf(group)), 0600u) << group.toStdString();
    }
}

TEST_F(KeychainStorageTest, GroupNamesNeverLeaveTheFolder) {
    // Traversal, absolute paths, and names a careless encoding would fold into one file.
    const QStringList hostile = {QStringLiteral("../../escape"), QStringLiteral("a/b.transfer"),
                                 QStringLiteral("a_b.transfer"), QStringLiteral("a%2Fb.transfer"),
                                 QStringLiteral(".."),           QStringLiteral("/etc/x")};
    // The first name becomes the keychain's own group and the others its additional ones.
    // Replacing '/' by '_' would give "a/b.transfer" and "a_b.transfer" one file; escaping '/' as
    // "%2F" without also escaping '%' would do the same to "a/b.transfer" and "a%2Fb.transfer".
    Keychain keychainOfHostileGroups(folder(), hostile.front(), hostile.mid(1));
    for (const auto& group : hostile) {
        EXPECT_EQ(keychainOfHostileGroups.add(
                      item(QStringLiteral("s"), QStringLiteral("a"), group, group.toUtf8())),
                  KeychainStatus::Success)
            << group.toStdString();
    }

    // Looks one level above the storage folder, where a name that climbs out or a stray file would
    // show.
    EXPECT_EQ(entriesOf(root.path()), QStringList{QStringLiteral("Keychains")});
    // Distinct names never share a file, so none of the adds above was a duplicate of another.
    EXPECT_EQ(entriesOf(folder()).size(), hostile.size());
    for (const auto& group : hostile) {
        const auto found = keychainOfHostileGroups.copyMatching({.accessGroup = group});
        ASSERT_EQ(found.items.size(), 1u) << group.toStdString();
        // Each item carries its group's name as data, so reading from another group's file would
        // be noticed.
        EXPECT_EQ(found.items.front().data, group.toUtf8());
    }
}

TEST_F(KeychainStorageTest, UnreadableFileIsKeptUntilAnAddSetsItAside) {
    // The rows go from text that is no JSON, through a wrong outer shape, to single bad fields:
    // data missing, an account that is a number, an unknown accessible value, data that does not
    // decode. The last is well-formed, since JSON allows trailing spaces, and stands out by its
    // length of more than 4 MiB alone.
    const QByteArray cases[] = {
        "not json",
        "[]",
        R"({"entries": []})",
        R"({"items": [{"service": "s", "account": "a", "accessible": "whenUnlocked"}]})",
        R"({"items": [{"service": "s", "account": 7, "accessible": "whenUnlocked", "data": ""}]})",
        R"({"items": [{"service": "s", "account": "a", "accessible": "always", "data": ""}]})",
        R"({"items": [{"service": "s", "account": "a", "accessible": "whenUnlocked", "data": "!!"}]})",
        R"({"items": ["s"]})",
        QByteArray(R"({"items": []})") + QByteArray(4 * 1024 * 1024, ' '),
    };
    for (const auto& bytes : cases) {
        // Shortened so that a failure of the oversized case does not print megabytes.
        const std::string label = bytes.left(100).toStdString();
        const test::TestFolder caseRoot;
        const QString caseFolder = caseRoot.file(QStringLiteral("Keychains"));
        Keychain caseKeychain(caseFolder, privateGroup);
        ASSERT_TRUE(QDir().mkpath(caseFolder));
        const QString path = caseFolder + QLatin1Char('/') + KeychainFile::fileName(privateGroup);
        writeFile(path, bytes);

        const KeychainQuery any{.limit = KeychainMatchLimit::All};
        // Reading, updating and removing all report Decode, and the file must keep its bytes: an
        // edit that took it for empty would destroy whatever it held.
        EXPECT_EQ(caseKeychain.copyMatching(any).status, KeychainStatus::Decode) << label;
        EXPECT_EQ(caseKeychain.update(any, "x"), KeychainStatus::Decode) << label;
        EXPECT_EQ(caseKeychain.remove(any), KeychainStatus::Decode) << label;
        // Compared inside EXPECT_TRUE, because EXPECT_EQ would print both contents on failure.
        EXPECT_TRUE(contentsOf(path) == bytes) << label;

        // An add has something new to store, so it succeeds: the undecodable file moves to a
        // ".corrupt-" name with its bytes intact, and a new file takes its place.
        ASSERT_EQ(caseKeychain.add(item(QStringLiteral("s"), QStringLiteral("a"))), KeychainStatus::Success);
        const auto kept =
            QDir(caseFolder).entryList({KeychainFile::fileName(privateGroup) + QStringLiteral(".corrupt-*")});
        ASSERT_EQ(kept.size(), 1) << label;
        EXPECT_TRUE(contentsOf(caseFolder + QLatin1Char('/') + kept.front()) == bytes) << label;
        const auto found = caseKeychain.copyMatching(any);
        EXPECT_EQ(found.status, KeychainStatus::Success);
        // The item was added without a group and reads back with the private group filled in.
        EXPECT_EQ(found.items, (std::vector{item(QStringLiteral("s"), QStringLiteral("a"), privateGroup)}));
    }
}

TEST_F(KeychainStorageTest, SearchOfAllGroupsGetsPastAnUnreadableOne) {
    ASSERT_EQ(keychain.add(item(QStringLiteral("b.pairing"), QStringLiteral("phone"), {}, "code")),
              KeychainStatus::Success);
    ASSERT_EQ(keychain.add(item(QStringLiteral("b.revoked.phone"), QStringLiteral("k1"))),
              KeychainStatus::Success);
    // The items above are in the private group. Planting garbage in the shared file leaves one
    // readable and one unreadable group for searches that name no group.
    writeFile(fileOf(sharedGroup), "garbage");

    EXPECT_EQ(keychain.copyMatching({.service = QStringLiteral("b.pairing")}).items.at(0).data, "code");
    EXPECT_EQ(keychain.update({.service = QStringLiteral("b.pairing")}, "new"), KeychainStatus::Success);
    EXPECT_EQ(keychain.remove({.service = QStringLiteral("b.revoked.phone")}), KeychainStatus::Success);
    // Nothing found anywhere readable: the unreadable group may have held it, so it is no "not found".
    EXPECT_EQ(keychain.copyMatching({.service = QStringLiteral("b.revoked.phone")}).status,
              KeychainStatus::Decode);
    // The item was removed above, so no readable group has a match. ItemNotFound would claim more
    // than is known.
    EXPECT_EQ(keychain.remove({.service = QStringLiteral("b.revoked.phone")}), KeychainStatus::Decode);
    EXPECT_EQ(contentsOf(fileOf(sharedGroup)), "garbage");
}

TEST_F(KeychainStorageTest, ConcurrentWritersLoseNoItem) {
    constexpr int perWriter = 100;
    // A second object with its own private group but the same folder, so the two meet in the
    // shared group's file.
    Keychain shareTool(folder(), QStringLiteral("local.app.share"), {sharedGroup});
    auto addMany = [](Keychain& writer, const QString& prefix) {
        for (int index = 0; index < perWriter; ++index) {
            const auto account = prefix + QString::number(index);
            EXPECT_EQ(writer.add(item(QStringLiteral("s"), account, sharedGroup)), KeychainStatus::Success);
            // Each round makes two edits, which gives 400 over both threads. A writer that read
            // the file, then wrote it back over the other's edit, would lose an item or its
            // updated data.
            EXPECT_EQ(writer.update({.account = account, .accessGroup = sharedGroup}, account.toUtf8()),
                      KeychainStatus::Success);
        }
    };
    // std::thread copies its arguments; std::ref hands over the keychain itself.
    std::thread application(addMany, std::ref(keychain), QStringLiteral("app-"));
    std::thread share(addMany, std::ref(shareTool), QStringLiteral("share-"));
    // Both writers must be done before keychain is used again from this thread and the items are
    // counted.
    application.join();
    share.join();

    const auto found = keychain.copyMatching({.accessGroup = sharedGroup, .limit = KeychainMatchLimit::All});
    ASSERT_EQ(found.items.size(), 2u * perWriter);
    QSet<QString> accounts;
    for (const auto& stored : found.items) {
        EXPECT_EQ(stored.data, stored.account.toUtf8());
        accounts.insert(stored.account);
    }
    // 200 items with 200 different accounts: nothing was lost, and nothing was stored twice to
    // make up the number.
    EXPECT_EQ(accounts.size(), 2 * perWriter);
}

} // namespace
} // namespace tavrin
