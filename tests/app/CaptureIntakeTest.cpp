#include "app/CaptureIntake.h"

#include "photos/PhotosTestSupport.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <gtest/gtest.h>

namespace tavrin::app {
namespace {

using photos::TavrinCapture;
using photos::test::Library;
using photostore::AccessLevel;
using photostore::AuthorizationStatus;

TavrinCapture capture() {
    QImage image(24, 16, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    return {QUuid::createUuid(), image};
}

// A grid 390 points wide on a 3x screen whose tiles settle as soon as they are asked for.
class FakeCaptureTiles final : public CaptureTiles {
public:
    std::optional<double> gridWidth() const override { return 390; }
    double displayScale() const override { return 3; }
    Task<Wait> awaitTile(QString assetID, std::function<bool()>, CancellationToken) override {
        waitedFor.push_back(assetID);
        slotsWhileWaiting = intake ? intake->slots().size() : 0;
        // The grid's tiles come after the placeholders drew their thumbnails, however soon the saves
        // ended: the placeholders stand until then, and a test can look at them.
        if (intake) {
            tavrin::test::runEventLoopUntil([this] {
                const auto& shown = intake->slots();
                return std::all_of(shown.begin(), shown.end(), [](const auto& slot) { return !slot.thumbnail.isNull(); });
            });
        }
        co_return answer;
    }

    CaptureIntake* intake = nullptr;
    Wait answer = Wait::Done;
    std::vector<QString> waitedFor;
    std::size_t slotsWhileWaiting = 0;
};

// An intake over a library in memory; "a restart" is a second intake over the same drafts folder.
class CaptureIntakeTest : public ::testing::Test {
protected:
    CaptureIntakeTest() { allowAdding(AuthorizationStatus::Authorized); }

    void allowAdding(AuthorizationStatus status) {
        library.setStatus(AccessLevel::ReadWrite, status);
        library.setStatus(AccessLevel::AddOnly, status);
    }

    std::unique_ptr<CaptureIntake> makeIntake(std::function<photostore::PhotoStore*()> store = {}) {
        if (!store) {
            store = [this] { return library.app.get(); };
        }
        return std::make_unique<CaptureIntake>(std::move(store), support.path());
    }

    void waitUntilSaved(CaptureIntake& intake) {
        EXPECT_TRUE(tavrin::test::runEventLoopUntil([&] { return !intake.saving(); })) << "the save did not end";
    }

    std::size_t libraryCount() {
        return photos::test::waitFor<photostore::FetchResultRef>([&](auto done) {
                   library.owner->fetchAssets(photostore::FetchOptions{}, std::move(done));
               })
            ->count();
    }

    bool hasDraft(const QUuid& id) const {
        return QFile::exists(photos::CameraDraftDisk(support.path()).draftPath(id));
    }

    Library library;
    tavrin::test::TestFolder support;
};

TEST_F(CaptureIntakeTest, EachCaptureIsSavedOnceAndItsDraftGoesWhenTheLibraryHoldsIt) {
    auto intake = makeIntake();
    const TavrinCapture first = capture();
    const TavrinCapture second = capture();
    EXPECT_TRUE(intake->accept(first));
    EXPECT_TRUE(intake->saving());
    EXPECT_TRUE(intake->accept(second)) << "taken by the run already going";
    EXPECT_FALSE(intake->accept(first)) << "a capture is taken once";
    waitUntilSaved(*intake);

    EXPECT_EQ(libraryCount(), 2U);
    EXPECT_EQ(intake->issue(), QString());
    EXPECT_FALSE(hasDraft(first.id));
    EXPECT_FALSE(hasDraft(second.id));
    EXPECT_FALSE(intake->accept(second));
    EXPECT_FALSE(intake->saving());
    EXPECT_EQ(libraryCount(), 2U);
}

TEST_F(CaptureIntakeTest, AFailedSaveSaysWhyKeepsTheDraftAndTheNextStartSavesIt) {
    allowAdding(AuthorizationStatus::Denied);
    auto intake = makeIntake();
    const TavrinCapture taken = capture();
    intake->accept(taken);
    waitUntilSaved(*intake);
    EXPECT_EQ(intake->issue(), QStringLiteral("Allow Tavrin to add photos in Settings."));
    EXPECT_EQ(libraryCount(), 0U);
    EXPECT_TRUE(hasDraft(taken.id));
    intake->dismissIssue();
    EXPECT_EQ(intake->issue(), QString());

    allowAdding(AuthorizationStatus::Authorized);
    intake = makeIntake();
    intake->restoreDrafts();
    intake->restoreDrafts();
    ASSERT_TRUE(tavrin::test::runEventLoopUntil([&] { return intake->saving(); })) << "the draft was not restored";
    waitUntilSaved(*intake);
    EXPECT_EQ(intake->issue(), QString());
    EXPECT_EQ(libraryCount(), 1U);
    EXPECT_FALSE(hasDraft(taken.id));
    EXPECT_FALSE(intake->accept(taken)) << "the restored capture counts as taken";
}

TEST(CaptureThumbnailEdge, ThreeTimesTheTileSideAtLeastAndNeverAbove960) {
    struct Case {
        double scale;
        std::optional<double> gridWidth;
        int edge;
    };
    const Case cases[] = {
        {3, std::nullopt, 390}, {2, std::nullopt, 390}, {3, 390, 378}, {2, 375, 363}, {3, 2000, 960},
    };
    for (const auto& each : cases) {
        EXPECT_EQ(CaptureIntake::thumbnailEdge(each.scale, each.gridWidth), each.edge)
            << each.scale << " " << each.gridWidth.value_or(-1);
    }
}

TEST_F(CaptureIntakeTest, EachCaptureShowsAtOnceAsAPlaceholderUntilTheRunHasWaitedForTheLastTile) {
    FakeCaptureTiles tiles;
    auto intake = makeIntake();
    tiles.intake = intake.get();
    intake->setTiles(&tiles);
    QImage large(2000, 1000, QImage::Format_RGB32);
    large.fill(Qt::darkCyan);
    const TavrinCapture first{QUuid::createUuid(), large};
    const TavrinCapture second = capture();
    intake->accept(first);
    intake->accept(second);
    ASSERT_EQ(intake->slots().size(), 2U);
    EXPECT_EQ(intake->slots()[0].captureID, first.id);
    ASSERT_TRUE(tavrin::test::runEventLoopUntil([&] { return !intake->slots()[0].thumbnail.isNull(); }));
    EXPECT_EQ(intake->slots()[0].thumbnail.width(), 378); // fitted into 378 x 378
    waitUntilSaved(*intake);

    // One wait, for the last photo saved, with both placeholders still standing.
    ASSERT_EQ(tiles.waitedFor.size(), 1U);
    EXPECT_EQ(tiles.slotsWhileWaiting, 2U);
    EXPECT_TRUE(intake->slots().empty());
    EXPECT_EQ(intake->issue(), QString());
    EXPECT_EQ(libraryCount(), 2U);
}

TEST_F(CaptureIntakeTest, APlaceholderGoesWithAFailedSaveAndAnUnlistedPhotoIsSaid) {
    FakeCaptureTiles tiles;
    allowAdding(AuthorizationStatus::Denied);
    auto intake = makeIntake();
    intake->setTiles(&tiles);
    intake->accept(capture());
    waitUntilSaved(*intake);
    EXPECT_TRUE(intake->slots().empty());
    EXPECT_TRUE(tiles.waitedFor.empty()) << "nothing saved, nothing to wait for";

    allowAdding(AuthorizationStatus::Authorized);
    tiles.answer = CaptureTiles::Wait::NotListed;
    intake->dismissIssue();
    intake->accept(capture());
    waitUntilSaved(*intake);
    EXPECT_EQ(intake->issue(), QStringLiteral("The photo was saved in Photos. It isn’t available in the gallery yet."));
    EXPECT_TRUE(intake->slots().empty());
}

// A photo taken while the library is still opening waits for it with its placeholder and its draft,
// says nothing, and is saved once the library has opened; a restart meanwhile finds its draft.
TEST_F(CaptureIntakeTest, APhotoTakenBeforeTheLibraryOpensWaitsForItAndIsSavedThen) {
    bool opened = false;
    auto intake = makeIntake([&] { return opened ? library.app.get() : nullptr; });
    const TavrinCapture early = capture();
    intake->accept(early);
    ASSERT_TRUE(tavrin::test::runEventLoopUntil([&] { return hasDraft(early.id); }));
    tavrin::test::runEventLoopUntil([] { return false; }, 0.2);
    EXPECT_TRUE(intake->saving()) << "the camera waits with it";
    EXPECT_EQ(intake->slots().size(), 1U);
    EXPECT_EQ(intake->issue(), QString());
    intake->libraryMayHaveOpened();
    EXPECT_TRUE(intake->saving()) << "still not open";

    opened = true;
    intake->libraryMayHaveOpened();
    waitUntilSaved(*intake);
    EXPECT_EQ(intake->issue(), QString());
    EXPECT_EQ(libraryCount(), 1U);
    EXPECT_TRUE(intake->slots().empty());
    EXPECT_FALSE(hasDraft(early.id));

    // Stopped while it waited: the next start saves the draft.
    opened = false;
    const TavrinCapture interrupted = capture();
    intake->accept(interrupted);
    ASSERT_TRUE(tavrin::test::runEventLoopUntil([&] { return hasDraft(interrupted.id); }));
    intake = makeIntake();
    intake->restoreDrafts();
    ASSERT_TRUE(tavrin::test::runEventLoopUntil([&] { return intake->saving(); }));
    waitUntilSaved(*intake);
    EXPECT_EQ(libraryCount(), 2U);
}

// Quitting right after a photo is taken: the intake goes while its draft is still being written, and
// the draft is on disk once it has gone, so the next start saves the photo.
TEST_F(CaptureIntakeTest, APhotoTakenJustBeforeTheIntakeGoesHasItsDraftOnDiskOnceItHasGone) {
    auto intake = makeIntake([] { return nullptr; });
    QImage large(4000, 3000, QImage::Format_RGB32); // slow to encode, so the intake goes first
    large.fill(Qt::darkCyan);
    const TavrinCapture taken{QUuid::createUuid(), large};
    ASSERT_TRUE(intake->accept(taken));
    intake.reset();
    EXPECT_TRUE(hasDraft(taken.id));
}

// A drafts folder that cannot be written keeps no draft, and the photo goes to the library from
// memory; refused by the library as well, it stays in memory, the alert says why, and it is saved once
// Photos is back.
TEST_F(CaptureIntakeTest, WithoutAWritableDraftsFolderThePhotoIsStillSavedAndNeverDropped) {
    QFile blocker(QDir(support.path()).filePath(photos::CameraDraftDisk::directoryName));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)); // a file where the folder goes
    blocker.close();
    auto intake = makeIntake();
    intake->accept(capture());
    waitUntilSaved(*intake);
    EXPECT_EQ(intake->issue(), QString());
    EXPECT_EQ(libraryCount(), 1U);

    allowAdding(AuthorizationStatus::Denied);
    intake->accept(capture());
    waitUntilSaved(*intake);
    EXPECT_EQ(intake->issue(), QStringLiteral("Allow Tavrin to add photos in Settings."));
    EXPECT_TRUE(intake->slots().empty());

    allowAdding(AuthorizationStatus::Authorized);
    intake->photosWithdrawn();
    intake->restoreDrafts();
    ASSERT_TRUE(tavrin::test::runEventLoopUntil([&] { return libraryCount() == 2U; }));
    waitUntilSaved(*intake);
    EXPECT_EQ(intake->issue(), QString());
}

} // namespace
} // namespace tavrin::app
