/*
 * Sends originals from a test library through PhotoSender to a fake link, and writes one original
 * to disk through PhotoResourceWriter alone. A send first checks what the peer supports, then
 * reads every original through a ResourceReader into a staging folder, and only then passes the
 * staged files to the link one after another, acknowledging those that have a preview id. The
 * readers decide what a test can see: one passes on to the store, one never finishes, and one
 * counts the pieces in hand. The link records each file and can change its own state in the middle
 * of a batch. After a send the temporary folder must be empty again.
 */
#include "photos/PhotoResourceWriter.h"
#include "photos/PhotoSender.h"

#include "PhotosTestSupport.h"
#include "link/transfer/FileTransferError.h"
#include "platform/runtime/MainThread.h"
#include "support/MediaFixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <functional>
#include <future>
#include <map>
#include <utility>
#include <vector>

namespace tavrin::photos::test {
namespace {

using link::FileTransferError;
using link::FileTransferFailure;
using photostore::AccessLevel;
using photostore::AssetRef;
using photostore::AuthorizationStatus;
using tavrin::test::runEventLoopUntil;
namespace media = photostore::test;

// The link to the receiving device: takes every file at once, keeps what the receiver would get and
// answers file n (from 1) with the confirmation time 100 + n.
class FakeLink final : public PhotoSendLink {
public:
    struct Received {
        QString name;
        QByteArray bytes;
        bool final = false;
        std::optional<QUuid> itemID;
        bool allowEmpty = true;
        // What the staging folder held when the file was sent.
        QStringList staged;
    };

    // The answers no test varies are constants. The others come from the public fields at each
    // call, so a test can change them between sends or during one.
    link::Role role() const override { return link::Role::Phone; }
    link::Status status() const override { return status_; }
    bool sharingOnly() const override { return false; }
    bool shareSession() const override { return false; }
    bool phonePeer() const override { return phonePeer_; }
    bool supportsPhotoTransfer() const override { return photoTransfer_; }
    bool supportsBatches() const override { return batches_; }

    Task<std::optional<double>> sendFile(link::FileSend request, CancellationToken token) override {
        // Throws before anything is recorded, so a cancelled send leaves no entry in received.
        token.checkCancellation();
        // Opened and read now because the staged file is gone once the send has ended.
        QFile file(request.path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << request.path.toStdString();
        received.push_back({request.name, file.readAll(), request.final, request.itemID, request.allowEmpty,
                            QFileInfo(request.path).dir().entryList(QDir::Files, QDir::Name)});
        // Runs after the file is recorded and before it is confirmed, so a change made here is in
        // force by the time the sender goes on to the next file.
        if (afterFile) {
            afterFile(received.size());
        }
        // The count includes this file, so the first one is answered with 101.
        co_return 100.0 + double(received.size());
    }

    // By default the peer is a connected desktop that takes photos and batches; a test changes
    // only what it is about.
    link::Status status_ = link::Status::Connected;
    bool phonePeer_ = false;
    bool photoTransfer_ = true;
    bool batches_ = true;
    std::function<void(std::size_t count)> afterFile;
    std::vector<Received> received;
};

// A library whose originals are never delivered whole, as during a download that does not end: each
// request gets one piece and then waits until it is cancelled.
class StalledReader final : public ResourceReader {
public:
    photostore::RequestId requestData(const photostore::AssetResource&, photostore::DataHandler onData,
                                      photostore::Completion completion, int) override {
        // Ids count up from 1 in the order of the requests, so the list of ids also shows how many
        // reads were started.
        const photostore::RequestId id = static_cast<photostore::RequestId>(requested.size() + 1);
        requested.push_back(id);
        // Kept until the request is cancelled, since nothing else here ever completes it.
        completions_.emplace(id, std::move(completion));
        // Posted instead of called directly, so the caller has its request id before the first
        // piece arrives. The reader has to stay alive until the posted call has run.
        postToMain([this, onData = std::move(onData)] {
            onData(QByteArray("first piece"));
            // Counted after the handler returns, so a test that sees the number knows the piece
            // has been taken.
            ++pieces;
        });
        return id;
    }
    // No second piece ever follows, so there is nothing to let through.
    void releaseDataPiece(photostore::RequestId) override {}
    void cancelDataRequest(photostore::RequestId id) override {
        // Each call is recorded, even for an id that is no longer waiting, so a request cancelled
        // twice would show up in the list.
        cancelled.push_back(id);
        if (const auto found = completions_.find(id); found != completions_.end()) {
            // Posted so that the completion comes after this call has returned. The entry is
            // erased below, so one request completes at most once.
            postToMain([completion = std::move(found->second)] {
                completion(photostore::PhotoError::UserCancelled);
            });
            completions_.erase(found);
        }
    }

    std::vector<photostore::RequestId> requested;
    std::vector<photostore::RequestId> cancelled;
    int pieces = 0;

private:
    std::map<photostore::RequestId, photostore::Completion> completions_;
};

// The store's data requests, counting the pieces handed out and not yet released.
class CountingReader final : public ResourceReader {
public:
    explicit CountingReader(photostore::PhotoStore& store) : store_(store) {}

    photostore::RequestId requestData(const photostore::AssetResource& resource, photostore::DataHandler onData,
                                      photostore::Completion completion, int piecesAhead) override {
        // Wraps the caller's handler to count each piece on its way through, without changing the
        // piece or the order.
        auto counted = [this, onData = std::move(onData)](QByteArray piece) {
            // Raised before the piece is passed on, so the maximum includes the one being handed
            // over even if it is released straight away.
            maximum = std::max(maximum, ++unreleased);
            if (onFirstPiece) {
                // The callback is emptied before it is called, so it runs once only. It also runs
                // before the piece is passed on, which puts its effect ahead of any write that
                // piece causes.
                std::exchange(onFirstPiece, {})();
            }
            onData(std::move(piece));
        };
        return store_.requestData(resource, std::move(counted), std::move(completion), piecesAhead);
    }
    void releaseDataPiece(photostore::RequestId id) override {
        // The counterpart of the count in requestData: a piece is in hand from its delivery until
        // this call.
        --unreleased;
        store_.releaseDataPiece(id);
    }
    void cancelDataRequest(photostore::RequestId id) override { store_.cancelDataRequest(id); }

    // The pieces in hand now; the field below keeps the highest number reached.
    int unreleased = 0;
    int maximum = 0;
    std::function<void()> onFirstPiece;

private:
    photostore::PhotoStore& store_;
};

// An asset that exists only as a value, with one photo resource the library does not hold.
AssetRef assetValue(const QString& filename) {
    photostore::Asset asset;
    // A new identifier on each call, so assets given the same file name are still different
    // assets.
    asset.localIdentifier = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    asset.mediaType = photostore::MediaType::Image;
    asset.resources.push_back({asset.localIdentifier, photostore::ResourceType::Photo, filename,
                               QStringLiteral("public.jpeg"), 1000, QStringLiteral("nowhere")});
    return std::make_shared<const photostore::Asset>(std::move(asset));
}

class PhotoSenderTest : public ::testing::Test {
protected:
    PhotoSenderTest() { library.setStatus(AccessLevel::ReadWrite, AuthorizationStatus::Authorized); }

    // Everything left in the temporary folder: no staging folder survives a send.
    QStringList leftOver() const {
        // Hidden entries count as well, so a staging folder with a leading dot would be found.
        return QDir(temporary.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    Outcome<std::optional<double>> send(PhotoSender& through, std::vector<AssetRef> assets,
                                        std::vector<QUuid> previewIDs = {}, CancellationToken token = {}) {
        // The callback writes to the fixture and the link is passed by reference; both are sound
        // because finish() waits here until the send has ended. Acknowledgements add up over
        // several sends unless a test clears them.
        return finish(through.send(
            std::move(assets), std::move(previewIDs), link,
            [this](const QUuid& id, std::optional<double> time) { acknowledged.emplace_back(id, time); },
            std::move(token)));
    }

    // Small pieces, so an original comes in several.
    Library library{{.resourceChunkSize = 1000}};
    StoreResourceReader originals{*library.app};
    tavrin::test::TestFolder temporary;
    // Uses the reader and the folder declared above it, and the reader uses the library, so the
    // order of these members matters for building and for destroying them.
    PhotoSender sender{originals, temporary.path()};
    FakeLink link;
    std::vector<std::pair<QUuid, std::optional<double>>> acknowledged;
};

TEST_F(PhotoSenderTest, FiveAssetsAreStagedThenSentInOrderAsOneBatch) {
    // Two originals share a name; each still travels with its own bytes.
    const QStringList names{QStringLiteral("IMG_0001.JPG"), QStringLiteral("scan.png"),
                            QStringLiteral("IMG_0001.JPG"), QStringLiteral("noise.png"),
                            QStringLiteral("IMG_0005.JPG")};
    // The noise image is about 12000 bytes, which at 1000 bytes a piece makes about 12 pieces, so
    // putting an original back together is tested too.
    const std::vector<QByteArray> originalsBytes{
        media::image("jpeg", QSize(40, 30), Qt::red), media::image("png", QSize(20, 20), Qt::green),
        media::image("jpeg", QSize(40, 30), Qt::blue), media::noisePng(12000),
        media::image("jpeg", QSize(64, 48), Qt::yellow)};
    std::vector<AssetRef> assets;
    for (qsizetype i = 0; i < names.size(); ++i) {
        assets.push_back(library.add(originalsBytes[i], {.originalFilename = names[i]}));
        ASSERT_TRUE(assets.back());
    }
    // One preview id fewer than files: the last goes without an item id and is not acknowledged.
    const std::vector<QUuid> previewIDs{QUuid::createUuid(), QUuid::createUuid(), QUuid::createUuid(),
                                        QUuid::createUuid()};

    const auto outcome = send(sender, assets, previewIDs);
    ASSERT_FALSE(outcome.error) << outcome.message();
    // A batch answers with the confirmation time of its last file: 100 + 5.
    EXPECT_EQ(outcome.value, std::optional<double>(105.0));

    ASSERT_EQ(link.received.size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const auto& file = link.received[i];
        EXPECT_EQ(file.name, names[qsizetype(i)]);
        EXPECT_EQ(file.bytes, originalsBytes[i]) << "the unchanged original";
        // Only the fifth file closes the batch; marking an earlier one would tell the receiver
        // that nothing more follows.
        EXPECT_EQ(file.final, i == 4);
        EXPECT_EQ(file.itemID, i < 4 ? std::optional(previewIDs[i]) : std::nullopt);
        EXPECT_FALSE(file.allowEmpty);
    }
    // Staged files are named by their position, not by their original name, which is why the two
    // called IMG_0001.JPG do not overwrite each other.
    EXPECT_EQ(link.received[0].staged,
              (QStringList{QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                           QStringLiteral("4")}))
        << "every original is staged before the first file goes";
    // Four entries for five files: the fifth was confirmed with 105, but has no preview id to
    // report it under.
    const std::vector<std::pair<QUuid, std::optional<double>>> expectedAcknowledgements{
        {previewIDs[0], 101.0}, {previewIDs[1], 102.0}, {previewIDs[2], 103.0}, {previewIDs[3], 104.0}};
    EXPECT_EQ(acknowledged, expectedAcknowledgements);
    EXPECT_EQ(leftOver(), QStringList());
}

TEST_F(PhotoSenderTest, CancellingDuringAResourceReadCancelsTheRequestsAndLeavesNoFolder) {
    StalledReader stalled;
    PhotoSender stalling(stalled, temporary.path());
    CancellationSource cancellation;
    Outcome<std::optional<double>> outcome;
    bool done = false;
    // Four assets with no preview ids and an empty acknowledgement callback. The send is left
    // running so that the test can cancel it midway.
    auto running =
        capture(stalling.send({assetValue(QStringLiteral("a.jpg")), assetValue(QStringLiteral("b.jpg")),
                               assetValue(QStringLiteral("c.jpg")), assetValue(QStringLiteral("d.jpg"))},
                              {}, link, {}, cancellation.token()),
                outcome, done);
    // Three originals are read at once, each with a piece in hand.
    ASSERT_TRUE(runEventLoopUntil([&] { return stalled.pieces == 3; }));
    // The one entry is the staging folder, which shows that the check at the end of the test has
    // something to find if the cleanup fails.
    ASSERT_EQ(leftOver().size(), 1);
    cancellation.cancel();
    ASSERT_TRUE(runEventLoopUntil([&] { return done; }));

    EXPECT_TRUE(outcome.errorAs<CancellationError>()) << outcome.message();
    // Cancelling ends the three reads, which must not let the fourth one start in their place.
    EXPECT_EQ(stalled.requested, (std::vector<photostore::RequestId>{1, 2, 3}));
    auto cancelled = stalled.cancelled;
    // The order in which the reads are cancelled is not part of the rule, only that each is
    // cancelled exactly once.
    std::sort(cancelled.begin(), cancelled.end());
    EXPECT_EQ(cancelled, stalled.requested);
    EXPECT_TRUE(link.received.empty());
    EXPECT_EQ(leftOver(), QStringList());
}

TEST_F(PhotoSenderTest, ASlowDiskHoldsUpReadingInsteadOfQueueingTheOriginal) {
    const QByteArray bytes = media::noisePng(48 * 1000); // about 48 pieces
    const AssetRef big = library.add(bytes);
    const AssetRef small = library.add(media::image("png", QSize(4, 4)));
    CountingReader reader(*library.app);
    // A separate executor for the writes, so it can be blocked while the store and the main thread
    // keep working.
    SerialExecutor disk("slow-disk");
    std::promise<void> diskFree;
    // Blocks the disk when the first piece arrives, before the writer has seen that piece. It has
    // to be set before the write starts, or the first piece would slip past it.
    reader.onFirstPiece = [&disk, free = diskFree.get_future().share()] { disk.post([free] { free.wait(); }); };
    const QString path = QDir(temporary.path()).filePath(QStringLiteral("staged"));

    Outcome<void> outcome;
    bool done = false;
    auto running = capture(PhotoResourceWriter::write(reader, disk, big->resources[0], path, {}), outcome, done);
    // Once one piece has been handed over, the disk is already held up, so whatever arrives
    // afterwards can only pile up in memory.
    EXPECT_TRUE(runEventLoopUntil([&] { return reader.maximum > 0; }));
    // The store gets many turns meanwhile: reading the small asset again and again takes its worker.
    for (int round = 0; round < 5; ++round) {
        waitFor<bool>([&](auto finished) {
            library.app->requestData(small->resources[0], [](QByteArray) {},
                                     [finished](auto) { finished(true); });
        });
    }
    // Equality checks both sides of the rule: the writer reads ahead up to its limit, and with
    // nothing written or released it goes no further, although about 48 pieces are waiting.
    EXPECT_EQ(reader.maximum, PhotoResourceWriter::piecesInFlight);
    diskFree.set_value();

    ASSERT_TRUE(runEventLoopUntil([&] { return done; }));
    ASSERT_FALSE(outcome.error) << outcome.message();
    QFile staged(path);
    ASSERT_TRUE(staged.open(QIODevice::ReadOnly));
    // Once the disk is free the remaining pieces follow, and the file must match byte for byte, so
    // none was lost, repeated or put out of order.
    EXPECT_EQ(staged.readAll(), bytes);
}

TEST_F(PhotoSenderTest, AnOriginalThatCannotBeReadSendsNothing) {
    // This readable asset comes first in both cases. It could have been sent before the second one
    // failed, and that is what must not happen.
    const AssetRef readable =
        library.add(media::image("jpeg", QSize(8, 8)), {.originalFilename = QStringLiteral("ok.jpg")});
    // A copy of the readable asset without its resources, so the search for an original of its
    // kind finds nothing.
    photostore::Asset withoutOriginal = *readable;
    withoutOriginal.resources.clear();
    const struct {
        const char* label;
        std::vector<AssetRef> assets;
    } cases[] = {
        {"not in the library", {readable, assetValue(QStringLiteral("gone.jpg"))}},
        {"no original of its kind", {readable, std::make_shared<const photostore::Asset>(withoutOriginal)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const auto outcome = send(sender, c.assets, {QUuid::createUuid(), QUuid::createUuid()});
        const auto failure = outcome.errorAs<FileTransferFailure>();
        ASSERT_TRUE(failure) << outcome.message();
        // Both causes are reported alike: an original the store cannot deliver and one that does
        // not exist.
        EXPECT_EQ(failure->error(), FileTransferError::ReadFailed);
        // Nothing clears these lists between the cases, so they must stay empty over both.
        EXPECT_TRUE(link.received.empty());
        EXPECT_TRUE(acknowledged.empty());
        EXPECT_EQ(leftOver(), QStringList());
    }
}

TEST_F(PhotoSenderTest, APeerThatCannotTakeThePhotosIsToldBeforeAnythingIsRead) {
    struct Case {
        const char* label;
        link::Status status;
        bool photoTransfer;
        bool batches;
        bool phonePeer;
        int assets;
        FileTransferError error;
    };
    // The disconnected row supports everything, so the connection alone decides it. Without
    // batches, sends of 0, 2 and 3 assets are refused, so an empty send counts as a batch as well.
    // The kind of peer decides which side is told to update.
    const Case cases[] = {
        {"not connected", link::Status::Disconnected, true, true, false, 1, FileTransferError::Disconnected},
        {"desktop without photos", link::Status::Connected, false, true, false, 1,
         FileTransferError::UpdateMac},
        {"desktop without batches", link::Status::Connected, true, false, false, 2,
         FileTransferError::UpdateMac},
        {"no assets without batches", link::Status::Connected, true, false, false, 0,
         FileTransferError::UpdateMac},
        // The other phone is the one to update, not a desktop.
        {"phone without photos", link::Status::Connected, false, true, true, 1,
         FileTransferError::UpdatePhone},
        {"phone without batches", link::Status::Connected, true, false, true, 3,
         FileTransferError::UpdatePhone},
    };
    // It records each request it gets, so an empty list proves that the refusal came before any
    // original was asked for.
    StalledReader reader;
    PhotoSender checked(reader, temporary.path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // All four answers are set in each round, so nothing carries over from the case before.
        link.status_ = c.status;
        link.photoTransfer_ = c.photoTransfer;
        link.batches_ = c.batches;
        link.phonePeer_ = c.phonePeer;
        std::vector<AssetRef> assets;
        for (int i = 0; i < c.assets; ++i) {
            assets.push_back(assetValue(QStringLiteral("p.jpg")));
        }
        const auto outcome = send(checked, assets);
        const auto failure = outcome.errorAs<FileTransferFailure>();
        ASSERT_TRUE(failure) << outcome.message();
        EXPECT_EQ(failure->error(), c.error);
        EXPECT_TRUE(reader.requested.empty());
        EXPECT_EQ(leftOver(), QStringList());
    }
}

TEST_F(PhotoSenderTest, APeerThatStopsTakingPhotosMidBatchKeepsWhatWasSent) {
    for (const bool phonePeer : {false, true}) {
        SCOPED_TRACE(phonePeer ? "phone" : "desktop");
        // A new link drops the files and the callback of the previous round. The sender can stay,
        // because it is given the link with each send.
        link = FakeLink();
        acknowledged.clear();
        link.phonePeer_ = phonePeer;
        // The count is 1 after the first file and 1 < 1 is false, so support ends while that file
        // is still waiting for its confirmation.
        link.afterFile = [this](std::size_t count) { link.photoTransfer_ = count < 1; };
        const std::vector<AssetRef> assets{
            library.add(media::image("jpeg", QSize(8, 8)), {.originalFilename = QStringLiteral("1.jpg")}),
            library.add(media::image("jpeg", QSize(9, 9)), {.originalFilename = QStringLiteral("2.jpg")})};
        const QUuid first = QUuid::createUuid();

        // The second preview id is not kept, because it must not turn up among the
        // acknowledgements.
        const auto outcome = send(sender, assets, {first, QUuid::createUuid()});
        const auto failure = outcome.errorAs<FileTransferFailure>();
        ASSERT_TRUE(failure) << outcome.message();
        EXPECT_EQ(failure->error(),
                  phonePeer ? FileTransferError::UpdatePhone : FileTransferError::UpdateMac);
        // Support is checked again before each file: both originals were ready to go, yet the
        // second was held back.
        ASSERT_EQ(link.received.size(), 1u);
        EXPECT_EQ(link.received[0].name, QStringLiteral("1.jpg"));
        // The first file was confirmed with 101 and its acknowledgement stands, although the send
        // as a whole ends in an error.
        EXPECT_EQ(acknowledged, (std::vector<std::pair<QUuid, std::optional<double>>>{{first, 101.0}}));
        EXPECT_EQ(leftOver(), QStringList());
    }
}

TEST_F(PhotoSenderTest, NoAssetsOnABatchPeerSendNothingAndAnswerNoTime) {
    // The same empty list fails on a peer without batches; the default link supports them, so here
    // it succeeds.
    const auto outcome = send(sender, {});
    ASSERT_FALSE(outcome.error) << outcome.message();
    ASSERT_TRUE(outcome.value);
    // The send finished, so the outer value is there, but no file was confirmed and there is no
    // time to give.
    EXPECT_EQ(*outcome.value, std::nullopt);
    EXPECT_TRUE(link.received.empty());
    EXPECT_EQ(leftOver(), QStringList());
}

} // namespace
} // namespace tavrin::photos::test
