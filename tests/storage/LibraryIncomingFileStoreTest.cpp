/*
 * Tests the store that takes finished receptions, against a photo library and a file library kept
 * in a temporary folder. A received file is first offered to importMedia, which yields an asset
 * identifier for media and an empty optional for anything else; a file it declines can then go to
 * publishToLibrary. Refusals come back as errors of the finished call, and their type tells an
 * import failure from a cancellation.
 */
#include "storage/LibraryIncomingFileStore.h"

#include "photos/PhotosTestSupport.h"
#include "platform/settings/AppContainer.h"
#include "support/MediaFixtures.h"

#include <QDir>
#include <QFile>

namespace tavrin::storage::test {
namespace {

using photos::test::finish;
using photostore::AccessLevel;
using photostore::AuthorizationStatus;
namespace media = photostore::test;

class LibraryIncomingFileStoreTest : public ::testing::Test {
protected:
    // Both levels start out granted, so a test that wants a refusal has to take the permission
    // away itself.
    LibraryIncomingFileStoreTest() {
        photos.setStatus(AccessLevel::ReadWrite, AuthorizationStatus::Authorized);
        photos.setStatus(AccessLevel::AddOnly, AuthorizationStatus::Authorized);
    }

    // A finished reception in the container's tmp.
    QString received(const QString& name, const QByteArray& bytes) {
        const QString path = container->tmp() + u'/' + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        // The file closes as it goes out of scope, so its bytes are flushed before the caller
        // hands the path to the store.
        return path;
    }

    // The order of these members matters: the container opens inside the folder, the file library
    // takes its locations from the container, and the store is built on both libraries.
    // Destruction runs the other way round, so the folder goes last.
    tavrin::test::TestFolder folder;
    std::optional<AppContainer> container = AppContainer::open(folder.path());
    photos::test::Library photos;
    files::TavrinFileLibrary fileLibrary{files::FileLibraryStore::Locations::of(*container),
                                         files::FileServices::standard(container->root())};
    LibraryIncomingFileStore store{*photos.app, fileLibrary};
};

TEST_F(LibraryIncomingFileStoreTest, APhotoGoesToPhotosAndADocumentToTheFileLibrary) {
    const QString photo = received(QStringLiteral("holiday.jpg"), media::image("jpeg", QSize(32, 24)));
    const auto imported = finish(store.importMedia(photo, QStringLiteral("holiday.jpg"), {}));
    ASSERT_FALSE(imported.error) << imported.message();
    // There are two optionals here: the outer one says the call produced a value, the inner one
    // that the file was taken as media.
    ASSERT_TRUE(imported.value && *imported.value);
    const auto asset = photos.asset(**imported.value);
    ASSERT_TRUE(asset);
    EXPECT_EQ(asset->resources.at(0).originalFilename, QStringLiteral("holiday.jpg"));

    const QByteArray pdfBytes("%PDF-1.4\n1 0 obj\n<<>>\nendobj\n%%EOF\n");
    const QString pdf = received(QStringLiteral("paper.pdf"), pdfBytes);
    const auto notMedia = finish(store.importMedia(pdf, QStringLiteral("paper.pdf"), {}));
    ASSERT_FALSE(notMedia.error) << notMedia.message();
    ASSERT_TRUE(notMedia.value);
    // Not being media is an answer rather than an error, and the same file is still there to be
    // published below.
    EXPECT_EQ(*notMedia.value, std::nullopt);

    const auto published = finish(store.publishToLibrary(pdf, QStringLiteral("paper.pdf"), {}));
    ASSERT_FALSE(published.error) << published.message();
    EXPECT_EQ(published.value, container->documents() + QStringLiteral("/paper.pdf"));
    QFile placed(container->documents() + QStringLiteral("/paper.pdf"));
    ASSERT_TRUE(placed.open(QIODevice::ReadOnly));
    EXPECT_EQ(placed.readAll(), pdfBytes);
    // Asks the library as well as the disk, so a file that was placed but not listed would fail.
    const auto listed = finish(fileLibrary.files());
    ASSERT_TRUE(listed.value);
    ASSERT_EQ(listed.value->size(), 1u);
    EXPECT_EQ(listed.value->front().name, QStringLiteral("paper.pdf"));
}

TEST_F(LibraryIncomingFileStoreTest, EveryRefusalIsAnImportFailureThatTellsPermissionApart) {
    struct Case {
        const char* name;
        QByteArray bytes; // nothing: no file at all
        AuthorizationStatus addOnly;
        bool permissionDenied;
    };
    const Case cases[] = {
        {"photo.jpg", media::image("jpeg", QSize(8, 8)), AuthorizationStatus::Denied, true},
        {"photo.jpg", media::image("jpeg", QSize(8, 8)), AuthorizationStatus::Restricted, true},
        // The library does not take an image that does not decode.
        {"broken.png", media::damagedPng(), AuthorizationStatus::Authorized, false},
        // Typed as a photo by its name, but there is nothing to take.
        {"gone.jpg", QByteArray(), AuthorizationStatus::Authorized, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set anew for each case, since the denial of one would carry over to the next. The last
        // case leaves access granted, so permission cannot be what stops the cancelled import
        // below.
        photos.setStatus(AccessLevel::AddOnly, c.addOnly);
        const QString name = QString::fromUtf8(c.name);
        const QString path = c.bytes.isEmpty() ? container->tmp() + u'/' + name : received(name, c.bytes);
        const auto outcome = finish(store.importMedia(path, name, {}));
        // The typed failure is needed to tell a missing permission from a file that could not be
        // taken.
        const auto failure = outcome.errorAs<link::PhotoImportFailure>();
        ASSERT_TRUE(failure) << outcome.message();
        EXPECT_EQ(failure->permissionDenied(), c.permissionDenied);
        QFile::remove(path);
    }
    // Each case removed its own input, so anything left in tmp would come from the failed imports.
    EXPECT_TRUE(QDir(container->tmp()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));

    // The token is cancelled before the import starts, and the outcome must be a cancellation
    // although the photo is good and access is granted.
    CancellationSource cancelled;
    cancelled.cancel();
    const QString photo = received(QStringLiteral("photo.jpg"), media::image("jpeg", QSize(8, 8)));
    const auto outcome = finish(store.importMedia(photo, QStringLiteral("photo.jpg"), cancelled.token()));
    EXPECT_TRUE(outcome.errorAs<CancellationError>()) << outcome.message();
}

} // namespace
} // namespace tavrin::storage::test
