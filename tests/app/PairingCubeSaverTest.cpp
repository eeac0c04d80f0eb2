#include "CubeTestSupport.h"
#include "app/cube/FileIdentity.h"
#include "app/cube/PairingCubeSaver.h"
#include "app/models/RootSettings.h"
#include "photos/ScratchFolder.h"
#include "platform/settings/Defaults.h"
#include "support/TestFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace tavrin::app {
namespace {

struct Notice {
    QString text;
    QString symbol;
    bool operator==(const Notice&) const = default;
};

class PairingCubeSaverTest : public ::testing::Test {
protected:
    PairingCubeSaverTest() {
        writeFile(artwork, "cube artwork");
        settings.setPendingPairingCubeSave(true);
    }

    std::optional<SavedPairingCube> save(std::optional<QString> art) {
        photos.startedAt = scheduler.now();
        auto started = start(saver.save(std::move(art)));
        scheduler.advance(5);
        EXPECT_TRUE(started.result->has_value()) << "the save did not end";
        return started.result->value_or(std::nullopt);
    }
    std::optional<SavedPairingCube> save() { return save(artwork); }

    test::TestFolder folder;
    QString artwork = folder.file(QStringLiteral("Tavrin Cube.png"));
    Defaults defaults{folder.file(QStringLiteral("defaults.ini"))};
    RootSettings settings{defaults};
    ManualScheduler scheduler;
    FakePhotos photos{scheduler};
    FakeFiles files{folder};
    std::vector<Notice> notices;
    PairingCubeSaver saver{{scheduler, settings, photos, files,
                            [this](const QString& text, const QString& symbol) { notices.push_back({text, symbol}); }}};
};

TEST_F(PairingCubeSaverTest, FullAccessReusesAVisiblePictureAndReplacesADeletedOne) {
    settings.setPairingCubeAssetID(QStringLiteral("kept"));
    photos.visible.insert(QStringLiteral("kept"));
    EXPECT_EQ(save(), SavedPairingCube::photos(QStringLiteral("kept"), true));
    EXPECT_EQ(photos.imports, 0);
    EXPECT_FALSE(settings.pendingPairingCubeSave());

    settings.setPendingPairingCubeSave(true);
    photos.visible.clear();
    EXPECT_EQ(save(), SavedPairingCube::photos(QStringLiteral("asset-1"), false));
    EXPECT_EQ(photos.imports, 1);
    EXPECT_EQ(settings.pairingCubeAssetID(), QStringLiteral("asset-1"));
    EXPECT_FALSE(settings.pendingPairingCubeSave());
    EXPECT_TRUE(notices.empty());
    EXPECT_TRUE(files.published.empty());
}

TEST_F(PairingCubeSaverTest, LimitedAccessLooksThreeTimesThenSavesToFilesAndFindsThatFileNextTime) {
    photos.access = AuthorizationStatus::Limited;
    const auto saved = save();
    ASSERT_TRUE(saved);
    ASSERT_EQ(saved->kind, SavedPairingCube::Kind::Files);
    EXPECT_EQ(saved->filePath, QDir(files.documentsFolder()).filePath(QStringLiteral("Tavrin Cube.png")));
    // After the import (1 s here): at once, 65 ms later, then 150 ms after that.
    ASSERT_EQ(photos.checks.size(), 3u);
    EXPECT_DOUBLE_EQ(photos.checks[0], 1.0);
    EXPECT_NEAR(photos.checks[1], 1.065, 1e-9);
    EXPECT_NEAR(photos.checks[2], 1.215, 1e-9);
    // The picture stays in Photos, remembered, and the file is recorded.
    EXPECT_EQ(settings.pairingCubeAssetID(), QStringLiteral("asset-1"));
    EXPECT_EQ(decodePairingCubeFile(settings.pairingCubeFile()), pairingCubeFileAt(saved->filePath));
    EXPECT_EQ(notices, (std::vector<Notice>{{QStringLiteral("Tavrin Cube saved to Files"), QStringLiteral("folder")}}));
    EXPECT_FALSE(settings.pendingPairingCubeSave());
    EXPECT_TRUE(files.temporaryLeft().isEmpty());

    // The stored but invisible picture is never imported again, and the saved file is found.
    EXPECT_EQ(save(), saved);
    EXPECT_EQ(photos.imports, 1);
    EXPECT_EQ(files.published.size(), 1u);
}

TEST_F(PairingCubeSaverTest, LimitedAccessKeepsAPictureThatShowsAtALaterCheck) {
    photos.access = AuthorizationStatus::Limited;
    photos.showsNewPictures = true;
    EXPECT_EQ(save(), SavedPairingCube::photos(QStringLiteral("asset-1"), false));
    EXPECT_TRUE(files.published.empty());

    // A stored picture outside the selection: straight to Files, no second import.
    settings.setPairingCubeAssetID(QStringLiteral("outside"));
    const auto saved = save();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->kind, SavedPairingCube::Kind::Files);
    EXPECT_EQ(photos.imports, 1);
    EXPECT_EQ(settings.pairingCubeAssetID(), QStringLiteral("outside"));
}

TEST_F(PairingCubeSaverTest, ARemovedOrReplacedFileIsSavedAgain) {
    photos.access = AuthorizationStatus::Limited;
    settings.setPairingCubeAssetID(QStringLiteral("outside"));
    const auto first = save();
    ASSERT_TRUE(first && first->kind == SavedPairingCube::Kind::Files);

    QFile::remove(first->filePath);
    const auto second = save();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->filePath, first->filePath);
    EXPECT_EQ(files.published.size(), 2u);

    // Another file under the same name, on ext4 on the very inode the saved one had: not the cube.
    QFile::remove(second->filePath);
    writeFile(second->filePath, "someone else's picture");
    const auto third = save();
    ASSERT_TRUE(third);
    EXPECT_EQ(third->filePath, QDir(files.documentsFolder()).filePath(QStringLiteral("Tavrin Cube (2).png")));
    EXPECT_EQ(files.published.size(), 3u);
    EXPECT_EQ(photos.imports, 0);
}

TEST_F(PairingCubeSaverTest, TwoSavesAtOnceShareOneImport) {
    photos.startedAt = scheduler.now();
    auto first = start(saver.save(artwork));
    auto second = start(saver.save(artwork));
    EXPECT_TRUE(saver.saving());
    scheduler.advance(5);
    ASSERT_TRUE(first.result->has_value());
    ASSERT_TRUE(second.result->has_value());
    EXPECT_EQ(**first.result, SavedPairingCube::photos(QStringLiteral("asset-1"), false));
    EXPECT_EQ(**second.result, **first.result);
    EXPECT_EQ(photos.imports, 1);
    EXPECT_FALSE(saver.saving());
    EXPECT_FALSE(settings.pendingPairingCubeSave());
}

TEST_F(PairingCubeSaverTest, FailuresShowTheirNoticeAndLeaveTheSaveOwed) {
    struct Case {
        const char* what;
        bool artwork;
        bool failsPublish;
    } cases[] = {{"no artwork", false, false}, {"publishing fails", true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        notices.clear();
        photos.failsImport = true; // Photos refuses too: the file library is the last resort
        files.failsPublish = c.failsPublish;
        EXPECT_EQ(save(c.artwork ? std::optional<QString>(artwork) : std::nullopt), std::nullopt);
        EXPECT_EQ(notices, (std::vector<Notice>{{QStringLiteral("Couldn’t save Tavrin Cube"),
                                                 QStringLiteral("exclamationmark.circle.fill")}}));
        EXPECT_TRUE(settings.pendingPairingCubeSave());
        EXPECT_TRUE(settings.pairingCubeFile().isEmpty());
        EXPECT_TRUE(files.temporaryLeft().isEmpty());
    }
}

// A process that dies while the file library takes the cube's copy leaves tmp as it was then; the next
// start's sweep leaves nothing of it.
TEST_F(PairingCubeSaverTest, ACopyLeftByASaveToFilesCutShortGoesAtTheNextStart) {
    photos.access = AuthorizationStatus::Limited;
    const QString crashed = folder.file(QStringLiteral("crashed tmp"));
    files.whilePublishing = [&] { test::copyTree(files.temporaryFolder(), crashed); };
    const auto saved = save();
    ASSERT_TRUE(saved);
    ASSERT_EQ(saved->kind, SavedPairingCube::Kind::Files);
    ASSERT_TRUE(QFileInfo(crashed).isDir());

    photos::ScratchFolder::removeAbandoned(crashed);
    const QStringList left = QDir(crashed).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    EXPECT_TRUE(left.isEmpty()) << left.join(QStringLiteral(", ")).toStdString();
}

TEST_F(PairingCubeSaverTest, CancelledOrWithoutAccessNothingIsRecordedOrShown) {
    photos.access = AuthorizationStatus::Denied;
    EXPECT_EQ(save(), std::nullopt);
    EXPECT_EQ(photos.imports, 0);

    // Cancelled between the visibility checks.
    photos.access = AuthorizationStatus::Limited;
    auto cancelled = start(saver.save(artwork));
    scheduler.advance(1.01);
    saver.cancel();
    scheduler.advance(5);
    ASSERT_TRUE(cancelled.result->has_value());
    EXPECT_EQ(**cancelled.result, std::nullopt);

    // Access withdrawn while the import runs: the new picture is not recorded as the saved cube.
    settings.setPairingCubeAssetID(QString());
    photos.access = AuthorizationStatus::Authorized;
    auto withdrawn = start(saver.save(artwork));
    scheduler.advance(0.5);
    photos.access = AuthorizationStatus::Denied;
    scheduler.advance(5);
    ASSERT_TRUE(withdrawn.result->has_value());
    EXPECT_EQ(**withdrawn.result, std::nullopt);

    EXPECT_TRUE(notices.empty());
    EXPECT_TRUE(settings.pendingPairingCubeSave());
    EXPECT_TRUE(settings.pairingCubeFile().isEmpty());
    EXPECT_TRUE(files.published.empty());
}

// Tells how a save's caller ended: with the save's result, or cancelled.
Task<> awaitSave(Task<std::optional<SavedPairingCube>> save, std::shared_ptr<std::string> ended) {
    try {
        co_await std::move(save);
        *ended = "result";
    } catch (const CancellationError&) {
        *ended = "cancelled";
    }
}

// The saver goes away with its owner while its save runs: the save stops without coming back to it, the
// caller ends as cancelled, and the save stays owed.
TEST_F(PairingCubeSaverTest, ASaveOutlivingItsSaverStopsWithoutTouchingIt) {
    const struct {
        const char* when;
        AuthorizationStatus access;
        double after; // seconds into the save; the import takes one
    } cases[] = {{"during the import", AuthorizationStatus::Authorized, 0.5},
                 {"between the visibility checks", AuthorizationStatus::Limited, 1.03}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.when);
        photos.access = c.access;
        auto going = std::make_unique<PairingCubeSaver>(PairingCubeSaver::Environment{
            scheduler, settings, photos, files,
            [this](const QString& text, const QString& symbol) { notices.push_back({text, symbol}); }});
        auto ended = std::make_shared<std::string>();
        Task<> caller = awaitSave(going->save(artwork), ended);
        scheduler.advance(c.after);
        ASSERT_TRUE(going->saving());
        going.reset();
        scheduler.advance(5);
        EXPECT_EQ(*ended, "cancelled");
        EXPECT_TRUE(settings.pendingPairingCubeSave());
        EXPECT_TRUE(files.published.empty());
        EXPECT_TRUE(notices.empty());
    }
}

TEST_F(PairingCubeSaverTest, AStoredNameOutsideTheDocumentsIsNoSavedFile) {
    writeFile(folder.file(QStringLiteral("elsewhere.png")), "x");
    const auto outside = pairingCubeFileAt(folder.file(QStringLiteral("elsewhere.png")));
    ASSERT_TRUE(outside);
    settings.setPairingCubeFile(encodePairingCubeFile({QStringLiteral("../elsewhere.png"), outside->fileNumber}));
    photos.access = AuthorizationStatus::Limited;
    settings.setPairingCubeAssetID(QStringLiteral("outside"));
    const auto saved = save();
    ASSERT_TRUE(saved);
    EXPECT_EQ(QFileInfo(saved->filePath).dir().absolutePath(), QDir(files.documentsFolder()).absolutePath());
}

TEST(FileIdentityTest, AFileOnTheInodeOfARemovedOneHasAnotherIdentity) {
    test::TestFolder folder;
    const QString path = folder.file(QStringLiteral("cube.png"));
    writeFile(path, "first");
    const auto first = FileIdentity::of(path);
    ASSERT_TRUE(first);
    EXPECT_EQ(FileIdentity::of(path), first);
    EXPECT_EQ(pairingCubeFileAt(path), pairingCubeFileAt(path));

    const auto before = pairingCubeFileAt(path);
    QFile::remove(path);
    writeFile(path, "second");
    const auto second = FileIdentity::of(path);
    ASSERT_TRUE(second);
    if (second->inode != first->inode) {
        GTEST_SKIP() << "this file system did not reuse the inode";
    }
    EXPECT_NE(second, first);
    EXPECT_NE(second->number(), first->number());
    EXPECT_NE(pairingCubeFileAt(path), before);
    // The number stays exact through a JSON number.
    EXPECT_LT(second->number(), std::uint64_t{1} << 53);
    EXPECT_EQ(decodePairingCubeFile(encodePairingCubeFile(*pairingCubeFileAt(path))), pairingCubeFileAt(path));
}

} // namespace
} // namespace tavrin::app
