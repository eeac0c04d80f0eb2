/*
 * Tests how a camera capture survives on disk until it is in the photo library, and reaches the
 * library once. CameraDraftDisk keeps a draft per capture, a marker naming the library asset it
 * became, and a claim that holds a capture back while someone is saving it. CaptureSaver takes the
 * claim, stores the draft, adds the asset and leaves the marker; the caller then discards the
 * draft. Tests play a restart or a rebuilt gallery by opening a second CameraDraftDisk on the same
 * folder.
 */
#include "PhotosTestSupport.h"
#include "photos/CameraDraftDisk.h"
#include "photos/ImportError.h"
#include "photos/TavrinPhotos.h"
#include "platform/images/ImageBytes.h"

#include <QDir>
#include <QFile>

namespace tavrin::photos::test {
namespace {

using photostore::AccessLevel;
using photostore::AuthorizationStatus;

// Each call makes a new identifier, so two captures with the same picture are still different
// captures.
TavrinCapture capture(QColor colour = Qt::darkCyan) {
    QImage image(24, 16, QImage::Format_RGB32);
    image.fill(colour);
    return {QUuid::createUuid(), image};
}

// A file that cannot be opened reads as empty, so callers that need the file to exist must check
// for that.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // A failure here leaves just this helper; the calling test is marked as failed but runs on.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Keeps the order, so comparing the result checks the order of restoring as well as the set.
std::vector<QUuid> idsOf(const std::vector<TavrinCapture>& captures) {
    std::vector<QUuid> ids;
    for (const auto& restored : captures) {
        ids.push_back(restored.id);
    }
    return ids;
}

class CameraDraftDiskTest : public ::testing::Test {
protected:
    std::vector<QUuid> restored() { return idsOf(*finish(disk.restorePending()).value); }

    tavrin::test::TestFolder support;
    CameraDraftDisk disk{support.path()};
};

TEST_F(CameraDraftDiskTest, StoresEachCaptureOnce) {
    const TavrinCapture first = capture();
    ASSERT_FALSE(finish(disk.store(first)).error);
    const QByteArray written = readAll(disk.draftPath(first.id));
    ASSERT_FALSE(written.isEmpty());

    // The same identifier with a yellow picture: if the draft were written again, its bytes would
    // differ from those read above.
    ASSERT_FALSE(finish(disk.store({first.id, capture(Qt::yellow).image})).error);
    EXPECT_EQ(readAll(disk.draftPath(first.id)), written) << "an existing draft is never rewritten";

    const TavrinCapture legacy = capture();
    writeFile(disk.legacyPath(), CameraDraftDisk::encodeDraft(legacy.id, images::encodedImage(legacy.image, "JPEG")));
    ASSERT_FALSE(finish(disk.store(legacy)).error);
    // The single legacy file already holds this capture, so storing it adds no draft of its own.
    EXPECT_FALSE(QFile::exists(disk.draftPath(legacy.id)));

    // An image that cannot be encoded is reported as an error, not stored as an empty draft.
    EXPECT_EQ(finish(disk.store({QUuid::createUuid(), QImage()})).errorAs<ImportFailure>()->error(),
              ImportError::UnsupportedFormat);
    CancellationSource cancelled;
    cancelled.cancel();
    const TavrinCapture late = capture();
    EXPECT_TRUE(finish(disk.store(late, cancelled.token())).errorAs<CancellationError>());
    EXPECT_FALSE(QFile::exists(disk.draftPath(late.id)));
}

TEST_F(CameraDraftDiskTest, RestoresReadableDraftsLegacyFirstAndEachIdentifierOnce) {
    EXPECT_TRUE(restored().empty()) << "no folder, no legacy draft";

    const TavrinCapture legacy = capture();
    const QByteArray jpeg = images::encodedImage(legacy.image, "JPEG");
    writeFile(disk.legacyPath(), CameraDraftDisk::encodeDraft(legacy.id, jpeg));
    EXPECT_EQ(restored(), std::vector{legacy.id});

    const TavrinCapture broken = capture();
    const TavrinCapture kept = capture();
    const QString drafts = QFileInfo(disk.draftPath(kept.id)).path();
    // The legacy capture also gets a draft of its own, yet it must come back just once.
    writeFile(disk.draftPath(legacy.id), CameraDraftDisk::encodeDraft(legacy.id, jpeg));
    writeFile(disk.draftPath(broken.id), CameraDraftDisk::encodeDraft(broken.id, "not a jpeg"));
    writeFile(drafts + QStringLiteral("/ZZ-copy.plist"), CameraDraftDisk::encodeDraft(broken.id, jpeg));
    writeFile(disk.draftPath(kept.id), CameraDraftDisk::encodeDraft(kept.id, jpeg));
    // A marker does not hide its draft: the capture is still restored, so that saving can settle
    // whether the asset exists.
    writeFile(disk.markerPath(kept.id), "SOME-ASSET");
    // The content is a valid draft, so it is the file name alone that keeps it out.
    writeFile(drafts + QStringLiteral("/notes.txt"), CameraDraftDisk::encodeDraft(QUuid::createUuid(), jpeg));
    writeFile(drafts + QStringLiteral("/damaged.plist"), "bplist00 but not really");

    // The broken draft's identifier stays seen, so its readable copy, listed after it, is skipped too.
    EXPECT_EQ(restored(), (std::vector{legacy.id, kept.id}));

    // Discarding has to remove the legacy file too, or the capture would return at the next start.
    finish(disk.discard(legacy.id));
    finish(disk.discard(kept.id));
    finish(disk.discard(QUuid::createUuid())); // nothing kept: nothing happens
    EXPECT_FALSE(QFile::exists(disk.legacyPath()));
    EXPECT_FALSE(QFile::exists(disk.markerPath(kept.id)));
    EXPECT_TRUE(restored().empty());
}

class CaptureSavingTest : public ::testing::Test {
protected:
    // Adding to the library and reading it back are separate permissions, so both are granted here
    // and single tests take one away.
    CaptureSavingTest() {
        library.setStatus(AccessLevel::ReadWrite, AuthorizationStatus::Authorized);
        library.setStatus(AccessLevel::AddOnly, AuthorizationStatus::Authorized);
    }

    Outcome<QString> save(CameraDraftDisk& drafts, const TavrinCapture& taken) {
        return finish(CaptureSaver::saveCapture(*library.app, drafts, taken, slot));
    }

    // Counts through the library's owner, not through the app handle that the saves use.
    std::size_t libraryCount() {
        return waitFor<photostore::FetchResultRef>([&](auto done) {
                   library.owner->fetchAssets(photostore::FetchOptions{}, std::move(done));
               })
            ->count();
    }

    Library library;
    tavrin::test::TestFolder support;
    std::shared_ptr<CaptureSlot> slot = std::make_shared<CaptureSlot>();
};

TEST_F(CaptureSavingTest, CaptureReachesTheLibraryOnceAcrossARestart) {
    const TavrinCapture taken = capture();
    QString identifier;
    {
        CameraDraftDisk drafts(support.path());
        ASSERT_FALSE(finish(drafts.store(taken)).error);
        const auto saved = save(drafts, taken);
        ASSERT_FALSE(saved.error) << saved.message();
        identifier = *saved.value;
        EXPECT_EQ(slot->get(), identifier);
        // Stopped here, before the draft was discarded.
    }
    // The first disk object is gone and its claim with it, so this one may restore the capture.
    // The marker is what links it to the asset saved before.
    CameraDraftDisk drafts(support.path());
    const auto restored = *finish(drafts.restorePending()).value;
    ASSERT_EQ(idsOf(restored), std::vector{taken.id});
    EXPECT_EQ(*finish(drafts.pendingAsset(taken.id)).value, identifier);

    // The marker's asset is found in the library, so the save returns its identifier and adds
    // nothing.
    const auto again = save(drafts, restored[0]);
    ASSERT_FALSE(again.error) << again.message();
    EXPECT_EQ(*again.value, identifier);
    EXPECT_EQ(libraryCount(), 1u);
    finish(drafts.discard(taken.id));
    EXPECT_TRUE(finish(drafts.restorePending()).value->empty());
}

TEST_F(CaptureSavingTest, MarkerWithoutItsAssetIsSavedAgainOnlyUnderFullAccess) {
    CameraDraftDisk drafts(support.path());
    const TavrinCapture taken = capture();
    ASSERT_FALSE(finish(drafts.store(taken)).error);
    // The marker names an asset that was not added to the library, as if it had been deleted
    // since.
    drafts.recordPendingAsset(QStringLiteral("11111111-2222-3333-4444-555555555555"), taken.id);

    library.setStatus(AccessLevel::ReadWrite, AuthorizationStatus::Limited);
    // Under limited access an asset that cannot be found may just be hidden from the app. Saving
    // again could make a duplicate, so the save stops and leaves the question open.
    EXPECT_EQ(save(drafts, taken).errorAs<ImportFailure>()->error(), ImportError::PendingConfirmation);
    EXPECT_EQ(libraryCount(), 0u);

    library.setStatus(AccessLevel::ReadWrite, AuthorizationStatus::Authorized);
    const auto saved = save(drafts, taken);
    ASSERT_FALSE(saved.error) << saved.message();
    // With full access the asset is known to be missing, so the capture is saved anew and the
    // marker is replaced by the new identifier.
    EXPECT_EQ(*finish(drafts.pendingAsset(taken.id)).value, *saved.value);
    EXPECT_EQ(libraryCount(), 1u);
}

TEST_F(CaptureSavingTest, FailedSavesLeaveNoMarkerAndGiveTheDraftBack) {
    CameraDraftDisk drafts(support.path());
    const TavrinCapture taken = capture();
    ASSERT_FALSE(finish(drafts.store(taken)).error);

    library.setStatus(AccessLevel::AddOnly, AuthorizationStatus::Denied);
    EXPECT_EQ(save(drafts, taken).errorAs<ImportFailure>()->error(), ImportError::PermissionDenied);
    // Getting the draft back shows that the failed save released its claim; a claimed capture
    // would be left out.
    EXPECT_EQ(idsOf(*finish(drafts.restorePending()).value), std::vector{taken.id});

    // The library refuses an image with no data.
    library.setStatus(AccessLevel::AddOnly, AuthorizationStatus::Authorized);
    // An existing draft is left alone, so the missing image is not caught when storing and goes on
    // to the library, which refuses it.
    const auto refused = save(drafts, {taken.id, QImage()});
    EXPECT_TRUE(refused.errorAs<PhotoStoreFailure>()) << refused.message();
    EXPECT_FALSE(*finish(drafts.pendingAsset(taken.id)).value);
    EXPECT_EQ(idsOf(*finish(drafts.restorePending()).value), std::vector{taken.id});
}

TEST_F(CaptureSavingTest, CaptureBeingSavedIsNotRestoredNorSavedTwice) {
    std::function<void(AuthorizationStatus)> answerPrompt;
    // The add-only status is left unset, so the save has to ask for access. Keeping the answer for
    // later holds the save in the middle for as long as the test needs.
    Library prompting({.askForAccess = [&](AccessLevel, auto answer) { answerPrompt = std::move(answer); }});
    prompting.setStatus(AccessLevel::ReadWrite, AuthorizationStatus::Authorized);
    CameraDraftDisk drafts(support.path());
    const TavrinCapture taken = capture();
    ASSERT_FALSE(finish(drafts.store(taken)).error);

    Outcome<QString> first;
    bool firstDone = false;
    // Not the picture helper above: this overload starts the save without waiting for it and puts
    // the outcome in first and firstDone.
    auto running = capture(CaptureSaver::saveCapture(*prompting.app, drafts, taken, slot), first, firstDone);
    ASSERT_TRUE(tavrin::test::runEventLoopUntil([&] { return bool(answerPrompt); }));

    // The gallery rebuilt meanwhile: its restore must not hand the capture out again.
    EXPECT_TRUE(finish(drafts.restorePending()).value->empty());
    // The running save holds the claim, so a second one ends at once instead of adding the capture
    // twice.
    const auto second = finish(CaptureSaver::saveCapture(*prompting.app, drafts, taken, slot));
    EXPECT_EQ(second.errorAs<ImportFailure>()->error(), ImportError::PendingConfirmation);

    answerPrompt(AuthorizationStatus::Authorized);
    ASSERT_TRUE(tavrin::test::runEventLoopUntil([&] { return firstDone; }));
    ASSERT_FALSE(first.error) << first.message();
    // A successful save keeps its claim, because the draft is still on disk and would otherwise be
    // handed out again before the caller discards it.
    EXPECT_TRUE(finish(drafts.restorePending()).value->empty()) << "claimed until discarded";
    finish(drafts.discard(taken.id));
    EXPECT_TRUE(finish(drafts.restorePending()).value->empty());
}

TEST_F(CaptureSavingTest, TheClaimIsOnePerFolderAndTakenBeforeTheDraftIsStored) {
    std::function<void(AuthorizationStatus)> answerPrompt;
    Library prompting({.askForAccess = [&](AccessLevel, auto answer) { answerPrompt = std::move(answer); }});
    prompting.setStatus(AccessLevel::ReadWrite, AuthorizationStatus::Authorized);
    CameraDraftDisk drafts(support.path());
    CameraDraftDisk other(support.path()); // as a rebuilt gallery opens it
    const TavrinCapture taken = capture();

    Outcome<QString> first;
    bool firstDone = false;
    auto running = capture(CaptureSaver::saveCapture(*prompting.app, drafts, taken, slot), first, firstDone);
    ASSERT_TRUE(tavrin::test::runEventLoopUntil([&] { return bool(answerPrompt); }));
    // The test stored no draft itself, so the save did, before the prompt was answered. A process
    // stopped at the prompt would still have the picture.
    EXPECT_TRUE(QFile::exists(drafts.draftPath(taken.id)));
    EXPECT_TRUE(finish(other.restorePending()).value->empty());
    // The claim belongs to the folder, not to the object: a second disk on the same path sees it
    // as held.
    EXPECT_EQ(*finish(other.claim(taken.id)).value, DraftClaims::Claim::HeldElsewhere);

    answerPrompt(AuthorizationStatus::Authorized);
    ASSERT_TRUE(tavrin::test::runEventLoopUntil([&] { return firstDone; }));
    ASSERT_FALSE(first.error) << first.message();
    EXPECT_TRUE(finish(other.restorePending()).value->empty()) << "claimed until discarded";
    finish(drafts.discard(taken.id));

    // A claim ends with whoever held it, as with a process that stopped mid-save.
    const TavrinCapture later = capture();
    {
        CameraDraftDisk stopped(support.path());
        // Claimed first and stored second, so there is no moment when another disk could find the
        // draft unclaimed.
        ASSERT_EQ(*finish(stopped.claim(later.id)).value, DraftClaims::Claim::Taken);
        ASSERT_FALSE(finish(stopped.store(later)).error);
        EXPECT_TRUE(finish(other.restorePending()).value->empty());
    }
    // With the holder destroyed its claim is gone, while the draft stays on disk and can be
    // restored.
    EXPECT_EQ(idsOf(*finish(other.restorePending()).value), std::vector{later.id});
}

} // namespace
} // namespace tavrin::photos::test
