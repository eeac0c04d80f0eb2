/*
 * Imports files from a temporary folder into a test library, then checks what was stored, which
 * error came back and that the folder holds nothing but the received files. Most tests go through
 * the fixture's import(), which runs importMediaIfNeeded to its end with a separate executor for
 * reading the file. A finished import ends in one of three ways: an error, an empty value for a
 * file the library does not take, or the identifier of the new asset. Access is set separately for
 * reading and writing and for adding only, and some tests leave one level unset to see which
 * question is asked.
 */
#include "photos/MediaImport.h"

#include "PhotosTestSupport.h"
#include "photos/ImportError.h"
#include "support/MediaFixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <future>
#include <system_error>

namespace tavrin::photos::test {
namespace {

using photostore::AccessLevel;
using photostore::AuthorizationStatus;
using photostore::PhotoError;
namespace media = photostore::test;

class MediaImportTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Both levels are granted at the start, so a test about file contents never meets a
        // permission failure; the access test overrides them in each round.
        library.setStatus(AccessLevel::ReadWrite, AuthorizationStatus::Authorized);
        library.setStatus(AccessLevel::AddOnly, AuthorizationStatus::Authorized);
    }

    // The result is an optional inside an optional. The outer one is filled when the import
    // finished without an error, the inner one when an asset was made, so a success has to check
    // both before reading the identifier.
    Outcome<std::optional<QString>> import(const QString& path, const QString& name,
                                           CancellationToken token = {}) {
        return finish(MediaImport::importMediaIfNeeded(*library.app, prober, path, name, token));
    }

    // The received file alone is left in its folder: no link, no folder.
    void expectOnlyReceived(const QString& name) {
        // Hidden entries are listed as well, so a leftover whose name starts with a dot is caught
        // too.
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{name});
    }

    tavrin::test::TestFolder folder;
    Library library;
    // Runs one job at a time, which lets a test hold up all file reading with a single blocked
    // job.
    SerialExecutor prober{"test-prober"};
};

TEST_F(MediaImportTest, ImageIsTypedByItsBytesAndKeepsItsReceivedName) {
    struct Case {
        const char* name;
        const char* format;
        const char* typeIdentifier;
    };
    // Neither name helps: the first claims HEIC but holds a JPEG, the second has no extension. The
    // expected types can therefore only come from the bytes, while the name is stored as received.
    for (const Case& c : {Case{"Holiday.heic", "jpeg", "public.jpeg"}, Case{"scan", "png", "public.png"}}) {
        SCOPED_TRACE(c.name);
        const QString path = folder.write(QString::fromUtf8(c.name), media::image(c.format, QSize(40, 30)));
        const auto outcome = import(path, QString::fromUtf8(c.name));
        ASSERT_FALSE(outcome.error) << outcome.message();
        ASSERT_TRUE(outcome.value && *outcome.value);

        const auto asset = library.asset(**outcome.value);
        ASSERT_TRUE(asset);
        EXPECT_EQ(asset->mediaType, photostore::MediaType::Image);
        ASSERT_EQ(asset->resources.size(), 1u);
        EXPECT_EQ(asset->resources[0].typeIdentifier, QString::fromUtf8(c.typeIdentifier));
        EXPECT_EQ(asset->resources[0].originalFilename, QString::fromUtf8(c.name));
        expectOnlyReceived(QString::fromUtf8(c.name));
        // Removed so that the next round's folder check finds only its own file.
        QFile::remove(path);
    }
}

TEST_F(MediaImportTest, MovieWithVideoTrackIsImported) {
    const QString path = folder.file(QStringLiteral("clip.mp4"));
    ASSERT_TRUE(media::writeMovie(path, {}));
    const auto outcome = import(path, QStringLiteral("clip.mp4"));
    ASSERT_FALSE(outcome.error) << outcome.message();
    ASSERT_TRUE(outcome.value && *outcome.value);
    const auto asset = library.asset(**outcome.value);
    ASSERT_TRUE(asset);
    EXPECT_EQ(asset->mediaType, photostore::MediaType::Video);
    expectOnlyReceived(QStringLiteral("clip.mp4"));
}

TEST_F(MediaImportTest, WhatTheLibraryDoesNotTakeGivesNoneAndLeavesNothingBehind) {
    const QString soundOnly = folder.file(QStringLiteral("sound.mp4"));
    // A well-formed movie without a video track: it must be declined just like the files that are
    // no media at all.
    ASSERT_TRUE(media::writeMovie(soundOnly, {.video = false, .audio = true}));
    const struct {
        QString name;
        QString path;
    } cases[] = {
        {QStringLiteral("notes.txt"), folder.write(QStringLiteral("notes.txt"), "just some words\n")},
        {QStringLiteral("paper.pdf"),
         folder.write(QStringLiteral("paper.pdf"), "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n1 0 obj\n")},
        {QStringLiteral("broken.mp4"), folder.write(QStringLiteral("broken.mp4"), "not a movie at all")},
        {QStringLiteral("sound.mp4"), soundOnly},
        {QStringLiteral("unknown.mov"), folder.write(QStringLiteral("unknown.mov"), "not a movie either")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const auto outcome = import(c.path, c.name);
        ASSERT_FALSE(outcome.error) << outcome.message();
        ASSERT_TRUE(outcome.value);
        // The outer value is present and the inner one empty: the file was looked at and not
        // taken, which is not reported as a failure.
        EXPECT_FALSE(*outcome.value);
    }
    QStringList names;
    for (const auto& c : cases) {
        names.append(c.name);
    }
    // All names are lower case, so this plain sort agrees with the folder listing by name:
    // broken.mp4, notes.txt, paper.pdf, sound.mp4, unknown.mov.
    names.sort();
    EXPECT_EQ(
        QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
        names);
}

TEST_F(MediaImportTest, AccessDecidesAndPermissionDeniedIsToldApart) {
    struct Case {
        const char* label;
        AuthorizationStatus readWrite;
        AuthorizationStatus addOnly;
        bool imported;
    };
    // Both levels are needed, and limited read-write access is enough. Each refused row withholds
    // one level and grants the other, so the failure can only come from the level withheld.
    const Case cases[] = {
        {"limited read-write", AuthorizationStatus::Limited, AuthorizationStatus::Authorized, true},
        {"read-write denied", AuthorizationStatus::Denied, AuthorizationStatus::Authorized, false},
        {"read-write restricted", AuthorizationStatus::Restricted, AuthorizationStatus::Authorized, false},
        {"add-only denied", AuthorizationStatus::Authorized, AuthorizationStatus::Denied, false},
    };
    // One file serves all rounds, which works because an import, successful or refused, leaves the
    // received file in place.
    const QString path = folder.write(QStringLiteral("photo.jpg"), media::image("jpeg", QSize(8, 8)));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        library.setStatus(AccessLevel::ReadWrite, c.readWrite);
        library.setStatus(AccessLevel::AddOnly, c.addOnly);
        const auto outcome = import(path, QStringLiteral("photo.jpg"));
        if (c.imported) {
            ASSERT_FALSE(outcome.error) << outcome.message();
            EXPECT_TRUE(outcome.value && *outcome.value);
        } else {
            // A refusal must arrive as an error of this type. An empty value would look the same
            // as a file the library does not take.
            const auto failure = outcome.errorAs<ImportFailure>();
            ASSERT_TRUE(failure);
            EXPECT_EQ(failure->error(), ImportError::PermissionDenied);
        }
        expectOnlyReceived(QStringLiteral("photo.jpg"));
    }
}

TEST_F(MediaImportTest, UndeterminedAddOnlyAccessIsAskedForOnce) {
    // Declared before the library, whose callback refers to it, so it outlives that callback.
    std::vector<AccessLevel> asked;
    Library prompted({.askForAccess = [&asked](AccessLevel level, auto answer) {
        asked.push_back(level);
        answer(AuthorizationStatus::Authorized);
    }});
    // Only the add-only level is left undetermined, so the single question expected below must be
    // about that level.
    prompted.setStatus(AccessLevel::ReadWrite, AuthorizationStatus::Authorized);
    const QString path = folder.write(QStringLiteral("photo.jpg"), media::image("jpeg", QSize(8, 8)));

    // Called directly because import() would use the fixture's library, where nothing is left to
    // ask.
    const auto outcome =
        finish(MediaImport::importMediaIfNeeded(*prompted.app, prober, path, QStringLiteral("photo.jpg")));
    ASSERT_FALSE(outcome.error) << outcome.message();
    EXPECT_TRUE(outcome.value && *outcome.value);
    EXPECT_EQ(asked, std::vector{AccessLevel::AddOnly});
}

TEST_F(MediaImportTest, TheFileIsReadOnTheProberNotTheCallersThread) {
    const QString still = folder.write(QStringLiteral("photo.jpg"), media::image("jpeg", QSize(8, 8)));
    const QString movie = folder.file(QStringLiteral("clip.mov"));
    ASSERT_TRUE(media::writeMovie(movie, {}));
    for (const QString& path : {still, movie}) {
        SCOPED_TRACE(path.toStdString());
        std::promise<void> proberFree;
        // Occupies the prober until the promise is kept. Any reading the import wants done has to
        // queue behind this job.
        prober.post([free = proberFree.get_future().share()] { free.wait(); });
        Outcome<std::optional<QString>> outcome;
        bool done = false;
        // capture fills outcome and done when the task ends, so both are declared before the task
        // and outlive it.
        auto running = capture(MediaImport::importMediaIfNeeded(*library.app, prober, path,
                                                                QFileInfo(path).fileName()),
                               outcome, done);
        // Nothing is read while the prober is busy, and the caller's thread is not held up.
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(), 2)
            << "no link made yet";
        EXPECT_FALSE(done);
        // From here the prober can get to the import's own job, while the event loop below takes
        // the result back on this thread.
        proberFree.set_value();
        ASSERT_TRUE(tavrin::test::runEventLoopUntil([&] { return done; }));
        ASSERT_FALSE(outcome.error) << outcome.message();
        EXPECT_TRUE(outcome.value && *outcome.value);
    }
}

TEST_F(MediaImportTest, FailuresOfTheLinkAndCancellationArePassedOn) {
    // Typed as an image by its name, but there is nothing to link.
    const auto missing = import(folder.file(QStringLiteral("gone.jpg")), QStringLiteral("gone.jpg"));
    // The system's own error comes through unchanged instead of being turned into an
    // ImportFailure.
    EXPECT_TRUE(missing.errorAs<std::system_error>()) << missing.message();

    const QString path = folder.write(QStringLiteral("photo.jpg"), media::image("jpeg", QSize(8, 8)));

    CancellationSource cancelled;
    // Cancelled before the import begins, so the file is valid and access is granted, yet the
    // outcome is a CancellationError and no link remains.
    cancelled.cancel();
    const auto outcome = import(path, QStringLiteral("photo.jpg"), cancelled.token());
    EXPECT_TRUE(outcome.errorAs<CancellationError>());
    expectOnlyReceived(QStringLiteral("photo.jpg"));
}

TEST_F(MediaImportTest, TrialCubeAsksForReadWriteAccessAndCleansUp) {
    std::vector<AccessLevel> asked;
    Library prompted({.askForAccess = [&asked](AccessLevel level, auto answer) {
        asked.push_back(level);
        answer(AuthorizationStatus::Authorized);
    }});
    // The reverse of the add-only test: adding is already granted here, so the one question must
    // be for read-write access.
    prompted.setStatus(AccessLevel::AddOnly, AuthorizationStatus::Authorized);
    // A folder of its own for the import's working files, so that it can be checked for being
    // empty while the artwork stays elsewhere.
    tavrin::test::TestFolder scratch;
    const QString artwork = folder.write(QStringLiteral("cube.png"), media::image("png", QSize(16, 16)));

    const auto saved = finish(MediaImport::importTrialCube(*prompted.app, prober, artwork, scratch.path()));
    ASSERT_FALSE(saved.error) << saved.message();
    EXPECT_EQ(asked, std::vector{AccessLevel::ReadWrite});
    EXPECT_EQ(prompted.asset(*saved.value)->resources[0].originalFilename, QStringLiteral("cube.png"));

    // importMediaIfNeeded would answer such a file with an empty value. The trial cube must be
    // stored, so here the same kind of file is an UnsupportedFormat error.
    const QString text = folder.write(QStringLiteral("cube.txt"), "no artwork");
    const auto refused = finish(MediaImport::importTrialCube(*prompted.app, prober, text, scratch.path()));
    EXPECT_EQ(refused.errorAs<ImportFailure>()->error(), ImportError::UnsupportedFormat);
    // Checked after both runs, so it covers the successful import as well as the refused one.
    EXPECT_TRUE(QDir(scratch.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot));
    // The artwork itself is still there: it was not moved into the library or cleaned up with the
    // working files.
    EXPECT_TRUE(QFile::exists(artwork));
}

} // namespace
} // namespace tavrin::photos::test
