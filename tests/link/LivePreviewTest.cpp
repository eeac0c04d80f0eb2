/*
 * Exercises how a phone's link shares a live preview of dragged files with a desktop peer, in both
 * directions, on an in-memory network and a clock the tests move by hand. For the outgoing side a
 * test calls the link, then parses the bytes the raw peer received. For the incoming side it sends
 * hand-built frames from the peer and reads the link's state and the signals collected in the
 * fixture. Time stands still unless a test advances it, so rate limits and deadlines can be
 * checked to the microsecond. Work that is due must be run before a result is read, and reading
 * sent frames consumes them.
 */
#include "link/presence/PreviewMessage.h"
#include "link/protocol/FileMessage.h"
#include "link/transfer/FileHeader.h"
#include "link/transfer/TavrinFilePublication.h"
#include "support/LinkHarness.h"
#include "support/RawPeer.h"
#include "support/SendOutcome.h"
#include "support/SentFrames.h"
#include "support/TestFolder.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace tavrin::link::test {
namespace {

using tavrin::test::runEventLoopUntil;
using Item = TavrinFilePreview::Item;
using Kind = PreviewMessage::Kind;
using Pose = TavrinFilePreview::Pose;

const Pose kPose{0.5, 0.5, 120, 1, 0};

// Equals kPose except for the first value, so a test can tell poses apart by one number and
// compare them whole.
Pose poseAtHeight(double y) {
    return Pose{y, 0.5, 120, 1, 0};
}

// Both optionals are dereferenced unchecked, so the message has to be encodable. Frames meant to
// be refused are written as raw bytes instead.
QByteArray previewFrame(const PreviewMessage& message) {
    return *framed(FileMessage::Preview, *encodePreviewMessage(message));
}

// Stores received files in a documents folder, never in the photo library.
class DocumentsStore final : public IncomingFileStore {
public:
    explicit DocumentsStore(QString documents) : documents_(std::move(documents)) {
        QDir().mkpath(documents_);
    }
    Task<std::optional<QString>> importMedia(QString, QString, CancellationToken) override {
        co_return std::nullopt;
    }
    Task<QString> publishToLibrary(QString path, QString name, CancellationToken) override {
        co_return TavrinFilePublication::publish(path, name, documents_);
    }

private:
    QString documents_;
};

// The phone's link with a desktop peer (version 11) played by the test.
class LivePreview : public ::testing::Test {
protected:
    // The pairing and the file store are in place before the link is made, and the signals are
    // connected before it is activated, so nothing it reports while connecting is missed. The desk
    // dials last, since it needs an active link to answer.
    LivePreview() {
        desk.bundle().setIdentifier(QStringLiteral("local.tavrin.desktop"));
        phone.storePairing(Role::Phone, kTestCode);
        phone.setIncomingFileStore(&store);
        link = phone.makeLink(Role::Phone);
        QObject::connect(link.get(), &TavrinLink::receiving,
                         [this](Destination destination) { routes.push_back(destination); });
        QObject::connect(link.get(), &TavrinLink::receptionEvent,
                         [this](const FileReception& event) { events.push_back(event); });
        link->setActive(true);
        connectDesk();
    }

    // The desk dials the phone and sends its first snapshot.
    void connectDesk() {
        // Each dial moves the clock on by a second, also when a test reconnects, so times read
        // before this call are a second old afterwards.
        scheduler.advance(1.0);
        peer = std::make_unique<RawPeer>(
            network, net::ServiceEndpoint{{key.serviceName(), QStringLiteral("_tavrin-vask._tcp")}, {}},
            key.tlsSettings({}, desk.bundle()));
        // Lets the connection come up before the peer writes to it.
        scheduler.runDue();
        // Type byte 0, then the snapshot byte. The explicit size is needed because the literal
        // starts with a zero byte and would otherwise be read as an empty string.
        peer->send(QByteArray("\x00\x02", 2));
        scheduler.runDue();
    }

    // The check sits here because ASSERT macros return from their function, which a constructor
    // doesn't allow; a failure here also skips the test body. Taking the received bytes now means
    // that sent() later returns just what the test itself caused.
    void SetUp() override {
        ASSERT_EQ(link->status(), Status::Connected);
        opening = parseSentFrames(peer->takeReceived());
    }

    // Runs what is due without moving the clock, then takes the bytes. A frame shows up in one
    // call only, so a test that checks several things about the same frames must keep the result.
    SentFrames sent() {
        scheduler.runDue();
        return parseSentFrames(peer->takeReceived());
    }

    // The link has handled the message when this returns, so its state can be checked on the next
    // line.
    void deskSends(const PreviewMessage& message) {
        peer->send(previewFrame(message));
        scheduler.runDue();
    }

    // Type byte 1, a 16-bit big-endian length, then the JSON, which must therefore stay below
    // 65,536 bytes. Unlike deskSends, nothing is run here; callers wait with drive().
    void sendHeader(const FileHeader& header) {
        const QByteArray json = *encodeFileHeader(header);
        peer->send(QByteArray(1, '\x01') + bigEndian16(static_cast<std::uint16_t>(json.size())) + json);
    }

    // For file work, which needs the Qt event loop as well as the scheduler. Each pass runs due
    // work but leaves the clock where it is, so times noted before the wait still hold after it.
    bool drive(const std::function<bool()>& done) {
        return runEventLoopUntil([&] {
            scheduler.runDue();
            return done();
        });
    }

    // Members are built in this order, and later ones use earlier ones: the network takes the
    // scheduler, the devices take both, and the store lives in the test folder.
    const PairingKey key = *PairingKey::fromSaved(kTestCode);
    const QUuid drag = QUuid::createUuid();
    tavrin::test::TestFolder files;
    ManualScheduler scheduler;
    MemoryNetwork network{scheduler};
    Device phone{scheduler, network, QStringLiteral("Ana’s phone")};
    Device desk{scheduler, network, QStringLiteral("Studio Mac")};
    DocumentsStore store{files.file(QStringLiteral("Documents"))};
    std::unique_ptr<TavrinLink> link;
    std::unique_ptr<RawPeer> peer;
    // What the phone sent while connecting, before the test body ran. The clock test finds the
    // phone's probe here.
    SentFrames opening;
    std::vector<Destination> routes;
    std::vector<FileReception> events;
};

TEST_F(LivePreview, PosesGoOutAtMostTwentyTimesASecondAndTheLastOneAlways) {
    ASSERT_TRUE(link->canPreviewFiles());
    link->trackFilePreview(drag, poseAtHeight(0));
    ASSERT_EQ(sent().previewsOf(Kind::Pose).size(), 1u) << "the first pose of a drag goes at once";
    Pose last;
    // A hundred poses 10 ms apart are five times what the limit lets through, so most are replaced
    // by a newer one before they can go.
    for (int step = 1; step <= 100; ++step) {
        scheduler.advance(0.01);
        last = poseAtHeight(step / 100.0);
        link->trackFilePreview(drag, last);
    }
    // One full interval more, so that the last pose, still held back by the limit, gets out.
    scheduler.advance(0.05);
    const auto poses = sent().previewsOf(Kind::Pose);
    // The first pose was already taken above. The remaining 1.05 s hold at most 1.05 / 0.05 = 21
    // intervals, and the lower bound leaves room for sends that fall on the 10 ms steps.
    EXPECT_GE(poses.size(), 19u);
    EXPECT_LE(poses.size(), 21u) << "1.05 s after the first";
    EXPECT_EQ(poses.back().pose, last);
    for (std::size_t i = 1; i < poses.size(); ++i) {
        ASSERT_TRUE(poses[i].sentAt) << "a peer with high-resolution previews hears the send times";
        // The small allowance absorbs rounding from adding up many 0.01 steps.
        EXPECT_GE(*poses[i].sentAt - *poses[i - 1].sentAt, 0.05 - 1e-9);
    }

    // Another drag 1 ms later goes out at once, and an invalid pose never.
    scheduler.advance(0.001);
    const QUuid next = QUuid::createUuid();
    link->trackFilePreview(next, kPose);
    // Also a new drag, so the limit would not hold it back; the 2000 alone keeps it from being
    // sent.
    link->trackFilePreview(QUuid::createUuid(), Pose{0.5, 0.5, 2000, 1, 0});
    const auto after = sent().previewsOf(Kind::Pose);
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].previewID, next);
}

TEST_F(LivePreview, SnapshotsTrailTheNewestPullAndTheEngagedStateGoesAtOnce) {
    // A pull of 0.5 goes out as 129 and 0.8 below as 205; both fit 2 + 254 × pull, rounded.
    link->setTavrinPull(0.5);
    EXPECT_EQ(sent().snapshots, std::vector<std::uint8_t>{129}) << "the zone opened";
    // The same pull again, which must not produce a second snapshot.
    link->setTavrinPull(0.5);
    scheduler.advance(0.005);
    link->setTavrinPull(0.502);
    EXPECT_TRUE(sent().snapshots.empty()) << "too soon after the last";
    scheduler.advance(0.02);
    link->setTavrinPull(0.51);
    // With the 5 ms and 20 ms already passed, this stops one microsecond short of 1/30 s after the
    // first snapshot. The next step of two microseconds crosses that mark.
    scheduler.advance(1.0 / 30 - 0.025 - 1e-6);
    EXPECT_TRUE(sent().snapshots.empty());
    scheduler.advance(2e-6);
    EXPECT_EQ(sent().snapshots, std::vector<std::uint8_t>{snapshot::encode(0.51)}) << "the newest pull";

    scheduler.advance(0.001);
    // Only 1 ms after the last snapshot, so 0.7 has to wait. The 0.8 crosses 0.75 and skips the
    // wait.
    link->setTavrinPull(0.7);
    link->setTavrinPull(0.8);
    EXPECT_EQ(sent().snapshots, std::vector<std::uint8_t>{205}) << "engaged at 0.75";
    // Three intervals long, enough for a leftover 0.7 to show itself.
    scheduler.advance(0.1);
    EXPECT_TRUE(sent().snapshots.empty()) << "the waiting 0.7 went with it";
}

TEST_F(LivePreview, PicturesAndItemsGoOnceAndWithinTheirLimits) {
    link->trackFilePreview(drag, kPose);
    // The first picture of the drag wins: the second is dropped as a repeat and the third because
    // its id is not the current drag.
    link->setFilePreviewImage(QByteArray("first"), drag);
    link->setFilePreviewImage(QByteArray("second"), drag);
    link->setFilePreviewImage(QByteArray("other drag"), QUuid::createUuid());

    std::vector<Item> items;
    // More items and longer names than a list carries: 30 are cut to 24 and 200 characters to 120.
    // The pictures set here must not travel inside the list.
    for (int i = 0; i < 30; ++i) {
        items.push_back(Item{QUuid::createUuid(), QString(200, u'n'), i % 2 == 0, QByteArray("ignored")});
    }
    link->setFilePreviewItems(items, drag, std::nullopt);
    link->setFilePreviewItems(items, drag, std::nullopt);
    link->setFilePreviewItemImage(QByteArray("item"), items[0].id, drag, false);
    link->setFilePreviewItemImage(QByteArray("again"), items[0].id, drag, false);
    // Item 29 fell outside the 24 that were kept, so its picture has no place to go.
    link->setFilePreviewItemImage(QByteArray("not listed"), items[29].id, drag, false);
    const SentFrames first = sent();
    ASSERT_EQ(first.previewsOf(Kind::Image).size(), 1u);
    EXPECT_EQ(first.previewsOf(Kind::Image)[0].image, "first");
    const auto lists = first.previewsOf(Kind::Items);
    ASSERT_EQ(lists.size(), 1u);
    ASSERT_EQ(lists[0].items.size(), 24u);
    EXPECT_EQ(lists[0].items[0].name, QString(120, u'n'));
    EXPECT_FALSE(lists[0].items[0].image);
    EXPECT_EQ(first.previewsOf(Kind::ItemImage).size(), 1u);
    EXPECT_EQ(link->localFilePreview()->items[0].image, "item");

    const QUuid large = QUuid::createUuid();
    // The drag is tracked first so that its id matches and size is the one reason left to refuse
    // the picture, which is a single byte over the limit.
    link->trackFilePreview(large, kPose);
    link->setFilePreviewImage(QByteArray(kMaxPreviewPictureBytes + 1, 'x'), large);
    EXPECT_TRUE(sent().previewsOf(Kind::Image).empty());
}

TEST_F(LivePreview, AReleaseGoesOnceFreezesThePoseAndTiesTheNextFileToTheDrag) {
    link->trackFilePreview(drag, kPose);
    const double releasedAt = scheduler.now();
    link->releaseFilePreview(releasedAt);
    // Neither a second release nor a later pose may change what was released. The 0.1 s below is
    // two pose intervals, so a pose wrongly held back would have come out by then.
    link->releaseFilePreview(releasedAt + 1);
    link->trackFilePreview(drag, poseAtHeight(0.9));
    scheduler.advance(0.1);
    const auto poses = sent().previewsOf(Kind::Pose);
    ASSERT_EQ(poses.size(), 2u);
    EXPECT_EQ(poses[1].releasedAt, releasedAt);
    EXPECT_EQ(poses[1].pose, kPose);

    const QString path = files.file(QStringLiteral("a.txt"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("abc");
    file.close();
    FileSend request;
    request.path = path;
    request.name = QStringLiteral("a.txt");
    SendOutcome outcome;
    auto task = runSend(*link, request, {}, outcome);
    // This looks at the bytes without taking them, so sent() can still parse the header on the
    // next line.
    ASSERT_TRUE(drive([&] { return peer->received().endsWith("abc"); }));
    EXPECT_EQ(sent().headers[0].previewID, drag);

    link->clearFilePreview(true);
    EXPECT_TRUE(link->localFilePreview()) << "a released preview waits for its landing";
    link->clearFilePreview(false);
    EXPECT_FALSE(link->localFilePreview());
    // Two clear calls but one message: the call that kept the released preview told the desk
    // nothing.
    EXPECT_EQ(sent().previewsOf(Kind::Clear).size(), 1u);

    // The desk's answer to the file, type byte 3 and eight zero bytes. The send does not finish
    // until it arrives.
    peer->send(QByteArray(1, '\x03') + QByteArray(8, '\0'));
    ASSERT_TRUE(drive([&] { return outcome.finished; }));
    EXPECT_EQ(outcome.error, std::nullopt);
}

TEST_F(LivePreview, AnOldFinishNeverClearsANewerDrag) {
    link->trackFilePreview(drag, kPose);
    link->finishFilePreview(scheduler.now() + 0.4);
    // The new drag starts halfway to the old finish, and the clock then stops at 0.5 s, past the
    // 0.4 s deadline. The old finish has come due by then and must find that the drag is no longer
    // its own.
    scheduler.advance(0.2);
    const QUuid next = QUuid::createUuid();
    link->trackFilePreview(next, kPose);
    scheduler.advance(0.3);
    ASSERT_TRUE(link->localFilePreview());
    EXPECT_EQ(link->localFilePreview()->id, next);
    EXPECT_TRUE(sent().previewsOf(Kind::Clear).empty());

    // The same call without a newer drag does clear, which shows that the check above did not pass
    // merely because finishing has no effect.
    link->finishFilePreview(scheduler.now() + 0.4);
    scheduler.advance(0.4);
    EXPECT_FALSE(link->localFilePreview());
    EXPECT_EQ(sent().previewsOf(Kind::Clear).size(), 1u);
}

TEST_F(LivePreview, TheDesksDragIsShownOnlyOnceItsRouteIsKnown) {
    // This snapshot is handled together with the pose that follows. Its pull is received but not
    // offered for display until the route is known, which the list below settles.
    peer->send(QByteArray("\x00\x80", 2));
    deskSends(PreviewMessage::posed(drag, kPose, std::nullopt, std::nullopt));
    ASSERT_TRUE(link->remoteFilePreview());
    EXPECT_FALSE(link->remotePreview().value()) << "no route yet";
    EXPECT_TRUE(link->receivedPull());
    EXPECT_FALSE(link->remoteTavrinPull());

    // Both items are marked as media, which makes the route Photos; the batch test below marks
    // none and gets Files.
    const std::vector<Item> photos = {Item{QUuid::createUuid(), QStringLiteral("a.jpg"), true, std::nullopt},
                                      Item{QUuid::createUuid(), QStringLiteral("b.jpg"), true, std::nullopt}};
    deskSends(PreviewMessage::itemList(drag, photos, std::nullopt));
    EXPECT_EQ(routes, std::vector<Destination>{Destination::Photos});
    ASSERT_TRUE(link->remotePreview().value());
    EXPECT_EQ(link->remotePreview().value()->items, photos);
    EXPECT_EQ(link->remoteTavrinPull(), link->receivedPull());

    deskSends(PreviewMessage::itemList(drag, {photos[0]}, false));
    EXPECT_EQ(routes.size(), 1u) << "a second list keeps the route";
    EXPECT_EQ(link->remoteFilePreview()->items.size(), 1u);
}

TEST_F(LivePreview, ADesksReleasedDragKeepsItsPoseButTakesPictures) {
    const double now = scheduler.now();
    deskSends(PreviewMessage::posed(drag, kPose, std::nullopt, std::nullopt));
    // The release may still move the pose, to 0.7. Once released, the pose is fixed, and the 0.1
    // sent next is ignored.
    deskSends(PreviewMessage::posed(drag, poseAtHeight(0.7), now, std::nullopt));
    ASSERT_TRUE(link->remoteFilePreview());
    EXPECT_EQ(link->remoteFilePreview()->releasedAt, now);
    EXPECT_TRUE(link->remoteFilePreview()->motion) << "eases toward the release pose";
    deskSends(PreviewMessage::posed(drag, poseAtHeight(0.1), now, std::nullopt));
    EXPECT_EQ(link->remoteFilePreview()->pose, poseAtHeight(0.7));
    deskSends(PreviewMessage::picture(drag, QByteArray("picture")));
    EXPECT_EQ(link->remoteFilePreview()->image, "picture");
    // One byte too large. The picture is dropped and the earlier one stays, without costing the
    // connection, as the last line of the test confirms.
    deskSends(PreviewMessage::picture(drag, QByteArray(kMaxPreviewPictureBytes + 1, 'x')));
    EXPECT_EQ(link->remoteFilePreview()->image, "picture");

    const QUuid other = QUuid::createUuid();
    // A release time in the future is cut back to the current time.
    deskSends(PreviewMessage::posed(other, kPose, now + 60, std::nullopt));
    ASSERT_TRUE(link->remoteFilePreview());
    EXPECT_EQ(link->remoteFilePreview()->id, other);
    EXPECT_FALSE(link->remoteFilePreview()->motion) << "another drag replaces it at once";
    EXPECT_EQ(link->remoteFilePreview()->releasedAt, scheduler.now()) << "a release a minute away is now";
    EXPECT_EQ(link->remotePreview().landingDragID(), other);

    deskSends(PreviewMessage::clear(drag));
    EXPECT_TRUE(link->remoteFilePreview()) << "an unknown id changes nothing";
    deskSends(PreviewMessage::clear(other));
    EXPECT_FALSE(link->remoteFilePreview());
    EXPECT_EQ(link->status(), Status::Connected);
}

TEST_F(LivePreview, SavedBatchItemsLeaveTheStackAndTheirPicturesLand) {
    const std::vector<Item> items = {Item{QUuid::createUuid(), QStringLiteral("a.txt"), false, std::nullopt},
                                     Item{QUuid::createUuid(), QStringLiteral("b.txt"), false, std::nullopt}};
    std::vector<std::vector<PreviewArrival>> arrivals;
    QObject::connect(link.get(), &TavrinLink::batches,
                     [&](const std::vector<PreviewArrival>& batch) { arrivals.push_back(batch); });
    deskSends(PreviewMessage::posed(drag, kPose, std::nullopt, std::nullopt));
    deskSends(PreviewMessage::itemList(drag, items, false));
    ASSERT_EQ(routes, std::vector<Destination>{Destination::Files});
    const double releasedAt = scheduler.now();
    deskSends(PreviewMessage::posed(drag, kPose, releasedAt, std::nullopt));

    // The second item is saved first, so the expected stack index of 1 shows its place in the list
    // and not the order of arrival. With a size of 0 no content has to follow the header.
    sendHeader(FileHeader{QStringLiteral("b.txt"), 0, drag, false, items[1].id});
    ASSERT_TRUE(drive([&] { return arrivals.size() == 1; }));
    EXPECT_EQ(events.front().startedAt, releasedAt) << "the reception starts from the release";
    ASSERT_EQ(arrivals[0].size(), 1u);
    EXPECT_EQ(arrivals[0][0].stackIndex, 1);
    EXPECT_EQ(arrivals[0][0].preview.id, items[1].id);
    EXPECT_GE(arrivals[0][0].startsAt, releasedAt + 0.2);
    EXPECT_EQ(link->remoteFilePreview()->items, std::vector<Item>{items[0]});

    // The picture of the saved item comes after it left the list.
    deskSends(PreviewMessage::itemPicture(drag, items[1].id, QByteArray("landing")));
    // This id was never listed, so its picture is dropped and only that of the saved item remains.
    deskSends(PreviewMessage::itemPicture(drag, QUuid::createUuid(), QByteArray("nobody waits")));
    EXPECT_EQ(link->remotePreview().landingImages(), (std::map<QUuid, QByteArray>{{items[1].id, "landing"}}));

    sendHeader(FileHeader{QStringLiteral("a.txt"), 0, drag, false, items[0].id});
    ASSERT_TRUE(drive([&] { return arrivals.size() == 2; }));
    ASSERT_TRUE(link->remoteFilePreview());
    // The drag itself is still known after its last item has left, which is why the clear below
    // has something to withdraw.
    EXPECT_TRUE(link->remoteFilePreview()->items.empty());
    EXPECT_FALSE(link->remotePreview().value()) << "an emptied stack is not drawn";

    // The desk withdraws the drag between files: the open batch ends.
    deskSends(PreviewMessage::clear(drag));
    EXPECT_EQ(events.back(), FileReception::interrupted());
    EXPECT_FALSE(link->isTransferring());
}

TEST_F(LivePreview, TheProbedClockConvertsTimesBothWays) {
    const auto requests = opening.previewsOf(Kind::ClockRequest);
    ASSERT_EQ(requests.size(), 1u) << "the phone probes once connected";
    const double t0 = requests[0].probeSentAt;
    scheduler.advance(0.1);
    // The reply arrives 0.1 s after the request, so the desk is taken to have answered halfway, at
    // t0 + 0.05 on the phone's clock. Its own clock read t0 + 100.05, which puts it 100 s ahead.
    deskSends(PreviewMessage::clockReply(t0, t0 + 100.05));
    EXPECT_DOUBLE_EQ(link->clockOffset(), 100);

    // One second in the past on the desk's clock. A future time would be cut back to now and hide
    // a wrong conversion.
    deskSends(PreviewMessage::posed(drag, kPose, scheduler.now() + 100 - 1, std::nullopt));
    ASSERT_TRUE(link->remoteFilePreview());
    EXPECT_DOUBLE_EQ(*link->remoteFilePreview()->releasedAt, scheduler.now() - 1);

    link->trackFilePreview(drag, kPose);
    const auto poses = sent().previewsOf(Kind::Pose);
    ASSERT_EQ(poses.size(), 1u);
    // Outgoing times take the opposite path: the offset is added, so the desk reads them on its
    // own clock.
    EXPECT_DOUBLE_EQ(*poses[0].sentAt, scheduler.now() + 100);

    // The desk never asks; a request from it goes unanswered.
    deskSends(PreviewMessage::clockRequest(5));
    EXPECT_TRUE(sent().previewsOf(Kind::ClockReply).empty());
}

TEST_F(LivePreview, MalformedPreviewFramesEndTheConnection) {
    // Type byte 5 is followed by a three-byte length. 03 00 01 is 3 × 65,536 + 1 = 196,609, one
    // more than allowed, and is refused from the length alone, with no body sent. The last case
    // has a valid frame, but its JSON names two kinds of message at once.
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"length 0", QByteArray("\x05\x00\x00\x00", 4)},
        {"length above 196,608", QByteArray("\x05\x03\x00\x01", 4)},
        {"not a message", *framed(FileMessage::Preview, QByteArray(R"({"pose":{},"clear":{}})"))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A drag is shown first in each round, so that its disappearance with the connection can
        // be seen.
        deskSends(PreviewMessage::posed(drag, kPose, std::nullopt, std::nullopt));
        ASSERT_TRUE(link->remoteFilePreview());
        peer->send(c.bytes);
        scheduler.runDue();
        EXPECT_EQ(link->status(), Status::Disconnected);
        EXPECT_FALSE(link->remoteFilePreview()) << "the peer's drag ends with the connection";
        // The refused connection is gone, so the next case needs a new one. The link was never
        // deactivated and accepts the desk's new dial without further setup.
        connectDesk();
        ASSERT_EQ(link->status(), Status::Connected);
    }
}

} // namespace
} // namespace tavrin::link::test
