/*
 * Exercises a photo store kept in a folder: what survives closing and reopening, what a killed
 * process leaves behind, what another SQLite writer holds up, and when a picture is served without
 * its file. Tests open the store through the fixture, make changes and fetches through its API,
 * then look at the Originals and Staging folders directly. Those listings show whether a failed
 * change left a file behind, which a fetch alone would not reveal.
 */
#include "StoreTestSupport.h"
#include "support/MediaFixtures.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <sqlite3.h>

namespace tavrin::photostore::test {
namespace {

class PhotoStoreFolder : public ::testing::Test {
protected:
    QString folder() const { return root.file(QStringLiteral("PhotoLibrary")); }
    // Hidden files count too, so a leftover with a leading dot cannot slip by. A folder that does
    // not exist also gives an empty list.
    QStringList originals() const {
        return QDir(folder() + QStringLiteral("/Originals")).entryList(QDir::Files | QDir::Hidden);
    }
    QStringList staged() const {
        return QDir(folder() + QStringLiteral("/Staging")).entryList(QDir::Files | QDir::Hidden);
    }
    std::unique_ptr<PhotoStore> openOwner() {
        auto store = PhotoStore::openNow(folder(), {.client = Client::Owner});
        // EXPECT rather than ASSERT, because a gtest ASSERT returns without a value and cannot be
        // used in a function that has a result.
        EXPECT_TRUE(store);
        return store;
    }

    tavrin::test::TestFolder root;
    const QByteArray png = image("png", {12, 10});
};

TEST_F(PhotoStoreFolder, ReopenedLibraryHasWhatWasCommitted) {
    // Declared outside the block so the assets outlive the first store, which is destroyed at the
    // closing brace before the folder is opened again.
    std::vector<AssetRef> assets;
    {
        auto store = openOwner();
        ASSERT_FALSE(create(*store, photo(png, date(2010))).error);
        ASSERT_FALSE(create(*store, undatedPhoto(png)).error);
        ASSERT_FALSE(waitFor<std::optional<PhotoError>>([&](auto done) {
            store->setAuthorizationStatus(AccessLevel::ReadWrite, AuthorizationStatus::Limited, done);
        }));
        assets = fetch(*store)->assets();
    }
    auto reopened = openOwner();
    const auto result = fetch(*reopened);
    ASSERT_EQ(result->count(), assets.size());
    for (std::size_t index = 0; index < assets.size(); ++index) {
        // Compares the assets themselves, not the references, which come from two different
        // stores.
        EXPECT_EQ(*(*result)[index], *assets[index]);
    }
    EXPECT_EQ(reopened->authorizationStatus(AccessLevel::ReadWrite), AuthorizationStatus::Limited);
}

TEST_F(PhotoStoreFolder, ProcessKilledBeforeTheCommitLeavesNoAsset) {
    QProcess helper;
    helper.start(QStringLiteral(PHOTOSTORE_CRASH_HELPER), {folder()});
    // Also stops waiting when the helper exits early; the empty line read next then fails the test
    // with the helper's error output.
    ASSERT_TRUE(
        runEventLoopUntil([&] { return helper.canReadLine() || helper.state() == QProcess::NotRunning; }));
    const QString placeholder = QString::fromUtf8(helper.readLine()).trimmed();
    ASSERT_FALSE(placeholder.isEmpty()) << helper.readAllStandardError().toStdString();
    // Killed inside the transaction, its resource file already written.
    helper.kill();
    ASSERT_TRUE(helper.waitForFinished());
    // A helper that had ended by itself would report a normal exit, and the test would prove
    // nothing about being killed.
    EXPECT_EQ(helper.exitStatus(), QProcess::CrashExit);
    // Shows there is a file to clean up, so the empty listing after reopening means something.
    EXPECT_EQ(staged().size(), 1);

    auto store = openOwner();
    EXPECT_TRUE(fetch(*store)->isEmpty());
    EXPECT_EQ(staged(), QStringList()) << "the unfinished change's file is removed";
    EXPECT_EQ(originals(), QStringList());
    const auto created = create(*store, photo(png));
    EXPECT_FALSE(created.error);
    EXPECT_NE(created.identifier, placeholder);
    EXPECT_EQ(identifiers(fetch(*store)), QStringList{created.identifier});
}

TEST_F(PhotoStoreFolder, AnotherWriterHoldingTheLibraryHoldsUpNoOpeningAndMakesChangesBusy) {
    // The store is a temporary and is closed at the end of this statement, before the second
    // connection opens the catalog.
    ASSERT_FALSE(create(*openOwner(), photo(png)).error);
    // Another process in the middle of a change.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(folder() + QStringLiteral("/catalog.sqlite")).constData(), &other),
              SQLITE_OK);
    // IMMEDIATE takes SQLite's write lock at once, though nothing is written.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);

    std::unique_ptr<PhotoStore> store;
    std::optional<PhotoError> openError;
    bool opened = false;
    // The callback writes to the locals above by reference, so the test must wait for it before
    // going on.
    PhotoStore::open(folder(), {.client = Client::Owner, .lockWaitMilliseconds = 0},
                     [&](std::unique_ptr<PhotoStore> made, std::optional<PhotoError> error) {
                         store = std::move(made);
                         openError = error;
                         opened = true;
                     });
    EXPECT_FALSE(opened) << "opened on the store's worker, not in the call";
    ASSERT_TRUE(runEventLoopUntil([&] { return opened; }));
    ASSERT_TRUE(store) << (openError ? description(*openError).toStdString() : "");
    EXPECT_EQ(fetch(*store)->count(), 1u);

    EXPECT_EQ(create(*store, photo(png)).error, PhotoError::Busy);
    EXPECT_EQ(staged(), QStringList()) << "the busy change's file is dropped";
    // The one original belongs to the asset made before the lock was taken.
    EXPECT_EQ(originals().size(), 1);

    ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    EXPECT_FALSE(create(*store, photo(png)).error) << "a busy change may be tried again";
    EXPECT_EQ(fetch(*store)->count(), 2u);
}

TEST_F(PhotoStoreFolder, PreCachedImagesNeedNoFile) {
    auto store = openOwner();
    ASSERT_FALSE(create(*store, photo(image("png", {30, 20}))).error);
    const AssetRef asset = fetch(*store)->assets().at(0);
    const auto request = [&](QSize target, ContentMode mode) {
        return waitFor<std::pair<QImage, ImageResultInfo>>([&](auto done) {
            store->requestImage(asset, target, mode, [done](QImage picture, ImageResultInfo info) {
                done(std::pair{picture, info});
            });
        });
    };
    store->startCachingImages({asset}, {15, 15}, ContentMode::AspectFill);
    // Requests run after the caching that came before them.
    ASSERT_FALSE(request({4, 4}, ContentMode::AspectFit).second.error);
    // From here on only a cached picture can answer a request.
    ASSERT_TRUE(QFile::remove(folder() + QStringLiteral("/Originals/") + originals().value(0)));

    // Filling 15x15 from 30x20 takes the larger scale, 15/20 = 0.75, giving 22.5x15, rounded to
    // 23x15.
    EXPECT_EQ(request({15, 15}, ContentMode::AspectFill).first.size(), QSize(23, 15));
    // The same size in another mode is not served from the cached picture, so this request needs
    // the file.
    EXPECT_EQ(request({15, 15}, ContentMode::AspectFit).second.error, PhotoError::MissingResource);
    store->stopCachingImages({asset}, {15, 15}, ContentMode::AspectFill);
    EXPECT_EQ(request({15, 15}, ContentMode::AspectFill).second.error, PhotoError::MissingResource);
}

} // namespace
} // namespace tavrin::photostore::test
