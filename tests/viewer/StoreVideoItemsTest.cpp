/*
 * Follows a played video from a library asset to a temporary file and checks that the file
 * disappears with its player. The test writes a movie, adds its bytes to a test library and
 * requests it through AssetVideoFile, which draws on StoreVideoItems.
 */
#include "../photos/PhotosTestSupport.h"
#include "support/MediaFixtures.h"
#include "support/TestFolder.h"
#include "viewer/AssetVideoFile.h"
#include "viewer/StoreVideoItems.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace tavrin::viewer {
namespace {

// A video played from the viewer is copied out of the library; once its player has gone, so has the copy.
TEST(StoreVideoItems, APlayedVideosCopyGoesWithItsPlayer) {
    photos::test::Library library;
    library.setStatus(photostore::AccessLevel::ReadWrite, photostore::AuthorizationStatus::Authorized);
    test::TestFolder folder;
    const QString movie = folder.file(QStringLiteral("clip.mp4"));
    ASSERT_TRUE(photostore::test::writeMovie(movie, {}));
    QFile file(movie);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const auto asset = library.add(file.readAll(), {}, photostore::ResourceType::Video);
    ASSERT_TRUE(asset);
    // A folder of its own, apart from clip.mp4, so that the final check can demand that it is
    // empty.
    const QString temporary = folder.file(QStringLiteral("tmp"));
    ASSERT_TRUE(QDir().mkpath(temporary));
    StoreVideoItems items([&library] { return library.app.get(); }, temporary);

    // The outer optional tells whether an answer has come, the inner one whether it holds a file.
    std::optional<std::optional<QUrl>> played;
    {
        AssetVideoFile video(items, asset);
        video.request([&played](std::optional<QUrl> url) { played = url; });
        ASSERT_TRUE(tavrin::test::runEventLoopUntil([&played] { return played.has_value(); }));
        ASSERT_TRUE(*played);
        EXPECT_TRUE(QFileInfo::exists((*played)->toLocalFile()));
    }
    // Leaving the block destroyed the player; no event loop is run before this check, so the
    // removal may not be deferred.
    EXPECT_FALSE(QFileInfo::exists((*played)->toLocalFile()));
    EXPECT_TRUE(QDir(temporary).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty())
        << "nothing of the copy is left in the temporary folder";
}

} // namespace
} // namespace tavrin::viewer
