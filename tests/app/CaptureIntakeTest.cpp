#include "app/CaptureIntake.h"
#include "photos/PhotosTestSupport.h"

#include <QFile>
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

TEST_F(CaptureIntakeTest, BeforeTheLibraryOpensNothingIsSavedAndTheTabSaysSo) {
    auto intake = makeIntake([] { return nullptr; });
    intake->accept(capture());
    waitUntilSaved(*intake);
    EXPECT_EQ(intake->issue(), QStringLiteral("Allow Tavrin to add photos in Settings."));
    EXPECT_EQ(libraryCount(), 0U);
}

} // namespace
} // namespace tavrin::app
