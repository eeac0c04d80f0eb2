/*
 * Checks the clipboard exchange on the phone side: dragging a card to or from the desktop, queuing
 * contents while offline, time limits, and the notices shown at the end. The first suite joins two
 * real links in memory. The second has the test play the desktop, so it can leave requests
 * unanswered, answer wrongly or send raw bytes. The last uses a host that is never connected. Time
 * is virtual throughout: messages and timers take effect only when a test runs or advances the
 * scheduler, so states between a request and its answer can be examined.
 */
#include "link/clipboard/ClipboardContents.h"
#include "link/cube/CubeTrial.h"
#include "link/protocol/FileMessage.h"
#include "support/LinkHarness.h"
#include "support/PairedLinks.h"
#include "support/PhoneWithRawDesk.h"
#include "support/SentFrames.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

namespace tavrin::link::test {
namespace {

const QString kUtf8 = QStringLiteral("public.utf8-plain-text");
const TavrinFilePreview::Pose kPose{0.5, 0.9, 106, 1.35, 2};

const ClipboardContents kText{{{kUtf8, QByteArray("from the phone")}}};

// Drags the current card all the way in and lets go.
bool dragAndDrop(ClipboardExchange& clipboard, ClipboardDirection direction, double pull = 1.0) {
    // False means that either the drag could not begin or the drop was refused; a test that must
    // tell the two apart makes the calls itself.
    if (!clipboard.beginClipboardDrag(direction)) {
        return false;
    }
    clipboard.moveClipboardDrag(pull, kPose);
    return clipboard.dropClipboardDrag();
}

std::optional<QString> noticeText(const ClipboardExchange& clipboard) {
    // An absent notice becomes an empty optional, so a test can compare with nullopt without
    // dereferencing a missing notice.
    return clipboard.notice() ? std::optional(clipboard.notice()->text) : std::nullopt;
}

// A phone link and a desktop link on one in-memory network and virtual clock.
class ClipboardBetweenLinks : public PairedLinks {
protected:
    ClipboardBetweenLinks() {
        startLinks();
        phoneClipboard().setClipboardTabVisible(true);
    }

    ClipboardExchange& phoneClipboard() { return phoneLink->clipboard(); }
};

TEST_F(ClipboardBetweenLinks, ADragToTheDeskIsWrittenThereAndConfirmed) {
    ASSERT_TRUE(connected());
    phoneClipboard().stagePhoneClipboard(kText, {}, phone.pasteboard().changeCount());
    ASSERT_TRUE(dragAndDrop(phoneClipboard(), ClipboardDirection::ToMac));
    // Nothing has been delivered yet, so the exchange is still waiting for the desk's answer. The
    // card already rests at the dropped position instead of the last pull.
    EXPECT_EQ(phoneClipboard().activity(), ClipboardActivity::WritingToMac);
    EXPECT_EQ(phoneClipboard().drag()->pull, ClipboardExchange::kDroppedPull);

    // Delivers the drop to the desk and its receipt back to the phone.
    scheduler.runDue();
    const pasteboard::Item written{{kUtf8, QStringLiteral("from the phone")}};
    EXPECT_EQ(desk.pasteboard().items(), std::vector<pasteboard::Item>{written});
    EXPECT_TRUE(desk.pasteboard().lastWriteLocalOnly());
    EXPECT_EQ(phoneClipboard().activity(), std::nullopt);
    EXPECT_EQ(noticeText(phoneClipboard()), QStringLiteral("Copied to Mac"));
    EXPECT_TRUE(phoneClipboard().notice()->success);
    ASSERT_TRUE(phoneClipboard().drag());
    // The receipt keeps the card on screen and gives it a confirmation time 0.12 s ahead, from
    // which the 0.6 s below are counted.
    const double confirmation = *phoneClipboard().drag()->confirmationAt;
    EXPECT_NEAR(confirmation, scheduler.now() + 0.12, 1e-9);

    // The confirmed card stays 0.6 s past its confirmation time.
    scheduler.advanceTo(confirmation + 0.59);
    EXPECT_TRUE(phoneClipboard().drag());
    scheduler.advanceTo(confirmation + 0.61);
    EXPECT_FALSE(phoneClipboard().drag());
}

TEST_F(ClipboardBetweenLinks, ADragFromTheDeskWritesThePhonesPasteboard) {
    const ClipboardContents deskContents{{{kUtf8, QByteArray("from the desk")},
                                          {QStringLiteral("public.url"), QByteArray("https://example.com/a")}}};
    desk.pasteboard().simulateOutsideChange(clipboard::pasteboardItems(deskContents));
    // The phone learns of the desk's contents by asking; the offer is there once the request and
    // its answer have been delivered.
    phoneClipboard().refreshClipboardOffers();
    scheduler.runDue();
    ASSERT_TRUE(phoneClipboard().macOffer());
    EXPECT_EQ(phoneClipboard().macOffer()->preview.text, QStringLiteral("from the desk"));

    ASSERT_TRUE(dragAndDrop(phoneClipboard(), ClipboardDirection::ToPhone));
    EXPECT_EQ(phoneClipboard().activity(), ClipboardActivity::CopyingFromMac);
    scheduler.runDue();
    EXPECT_EQ(phone.pasteboard().items(), clipboard::pasteboardItems(deskContents));
    EXPECT_TRUE(phone.pasteboard().lastWriteLocalOnly());
    EXPECT_EQ(noticeText(phoneClipboard()), QStringLiteral("Copied to iPhone"));
    ASSERT_TRUE(phoneClipboard().phoneCard()) << "the received contents are the phone's card now";
    EXPECT_EQ(phoneClipboard().phoneCard()->preview.text, QStringLiteral("from the desk"));
    // Clearing takes the id of the card it is meant for, and empties the phone's pasteboard as
    // well as removing what is shown.
    EXPECT_TRUE(phoneClipboard().clearPhoneClipboard(phoneClipboard().phoneCard()->id));
    EXPECT_TRUE(phone.pasteboard().items().empty());
}

TEST_F(ClipboardBetweenLinks, TheDeskRefusesADropOfAnOfferItNoLongerHolds) {
    desk.pasteboard().simulateOutsideChange({{{kUtf8, QStringLiteral("first")}}});
    phoneClipboard().refreshClipboardOffers();
    scheduler.runDue();
    ASSERT_TRUE(phoneClipboard().beginClipboardDrag(ClipboardDirection::ToPhone));
    // The desk changes after the drag began and the phone does not ask again, so the drop still
    // names the first offer.
    desk.pasteboard().simulateOutsideChange({{{kUtf8, QStringLiteral("second")}}});
    phoneClipboard().moveClipboardDrag(1.0, kPose);
    ASSERT_TRUE(phoneClipboard().dropClipboardDrag());
    scheduler.runDue();
    EXPECT_EQ(noticeText(phoneClipboard()), QStringLiteral("Mac couldn’t accept the clipboard. Try again."));
    EXPECT_TRUE(phone.pasteboard().items().empty());
    // The refusal made the phone ask for a new offer, so the next drag starts from the current
    // contents.
    EXPECT_EQ(phoneClipboard().macOffer()->preview.text, QStringLiteral("second")) << "asked again";
}

TEST_F(ClipboardBetweenLinks, ADisconnectWhileWritingSaysTheMacDidNotConfirm) {
    phoneClipboard().stagePhoneClipboard(kText, {}, 0);
    ASSERT_TRUE(dragAndDrop(phoneClipboard(), ClipboardDirection::ToMac));
    // The scheduler has not run since the drop, so no receipt can have arrived. The phone cannot
    // know whether the desk wrote the contents, and the notice says only that it was not
    // confirmed.
    phoneLink->disconnect();
    EXPECT_EQ(noticeText(phoneClipboard()), QStringLiteral("Mac didn’t confirm the clipboard update."));
    EXPECT_FALSE(phoneClipboard().notice()->success);
    EXPECT_EQ(phoneClipboard().activity(), std::nullopt);
    EXPECT_FALSE(phoneClipboard().drag());
}

TEST_F(ClipboardBetweenLinks, QueuedContentsSurviveAReconnectAndGoOnlyToTheirPairing) {
    deskLink->setActive(false);
    // The phone link needs this time to notice that the desk has gone.
    scheduler.advance(1.0);
    ASSERT_EQ(phoneLink->status(), Status::Disconnected);
    phoneClipboard().stagePhoneClipboard(kText, {}, 0);
    ASSERT_TRUE(dragAndDrop(phoneClipboard(), ClipboardDirection::ToMac)) << "queued for the paired desk";
    EXPECT_EQ(phoneClipboard().activity(), ClipboardActivity::Waiting);
    // Queued contents wait without a card on screen; the activity is the only sign of them.
    EXPECT_FALSE(phoneClipboard().drag());

    // A connection that drops before it is established keeps them queued.
    phoneLink->disconnect();
    // While contents were being written, a disconnect ended the attempt with a notice. Queued
    // contents have not been sent, so here it changes nothing.
    EXPECT_EQ(phoneClipboard().activity(), ClipboardActivity::Waiting);
    EXPECT_EQ(phoneClipboard().notice(), std::nullopt);

    deskLink->setActive(true);
    // Long enough for the links to find each other again, after which the queue is sent without
    // another drag.
    scheduler.advance(3.0);
    ASSERT_TRUE(connected());
    EXPECT_EQ(desk.pasteboard().items(), clipboard::pasteboardItems(kText));
    EXPECT_EQ(noticeText(phoneClipboard()), QStringLiteral("Copied to Mac"));

    // Queued again, then the pairing goes: they are dropped, never sent to whoever is paired next.
    deskLink->setActive(false);
    scheduler.advance(1.0);
    // Empties the desk's pasteboard of the first delivery, so that the final check can show that
    // nothing more arrived.
    desk.pasteboard().simulateOutsideChange({});
    // The staged card outlives a successful delivery and can be dragged again without being staged
    // anew.
    ASSERT_TRUE(dragAndDrop(phoneClipboard(), ClipboardDirection::ToMac));
    ASSERT_EQ(phoneClipboard().activity(), ClipboardActivity::Waiting);
    ASSERT_TRUE(phoneLink->revokePairing());
    EXPECT_EQ(noticeText(phoneClipboard()), QStringLiteral("Pair with your Mac first."));
    EXPECT_EQ(phoneClipboard().activity(), std::nullopt);
    deskLink->setActive(true);
    // The same wait that was enough for the queue to go out before.
    scheduler.advance(3.0);
    EXPECT_TRUE(desk.pasteboard().items().empty());
}

// The clipboard messages among what a link sent.
std::vector<ClipboardMessage> clipboardMessages(const QByteArray& bytes) {
    return parseSentFrames(bytes).clipboards;
}

// The phone link with a desktop peer played by the test, the clipboard tab shown.
class ClipboardWithRawDesk : public PhoneWithRawDesk {
protected:
    ClipboardWithRawDesk() { connect(); }

    void connect() {
        // Tests call this again to start over with a new connection. Showing the tab may make the
        // phone send messages of its own; these are delivered and thrown away, so a test sees only
        // what follows its own steps.
        PhoneWithRawDesk::connect();
        link->clipboard().setClipboardTabVisible(true);
        scheduler.runDue();
        peer->takeReceived();
    }

    // Moves virtual time to `time` with the peer's keep-alive.
    void keepAliveUntil(double time) {
        // Sends once a second and once more before the last, shorter step, so the clock stops
        // exactly at the given time. From 0 to 2.5 the peer sends at 0, 1 and 2. The length is
        // given explicitly because the first byte is zero and would end a C string.
        while (scheduler.now() + 1.0 < time) {
            peer->send(QByteArray("\x00\x02", 2));
            scheduler.advance(1.0);
        }
        peer->send(QByteArray("\x00\x02", 2));
        scheduler.advanceTo(time);
    }

    void answer(const ClipboardMessage& message) {
        // The message has to be one that encodes, since the result is dereferenced unchecked. The
        // link has handled it by the time this returns.
        peer->send(*framed(FileMessage::Clipboard, *encodeClipboardMessage(message)));
        scheduler.runDue();
    }

    // Offers the phone a card of the desk's clipboard.
    void offer() {
        answer(ClipboardMessage::offerOf(
            ClipboardOffer{QUuid::createUuid(), {ClipboardPreview::Kind::Text, QStringLiteral("desk"), {}}}));
        // A fatal assertion leaves only this helper; the calling test would still go on.
        ASSERT_TRUE(link->clipboard().macOffer());
    }

    ClipboardExchange& clipboard() { return link->clipboard(); }
};

TEST_F(PhoneWithRawDesk, OnConnectingQueuedClipboardContentsGoBeforeTheCubeTrialResumes) {
    link = phone.makeLink(Role::Phone);
    link->setActive(true);
    link->clipboard().setClipboardTabVisible(true);
    link->clipboard().stagePhoneClipboard(kText, {}, 0);
    // No desk exists yet, so the drop is accepted only into the queue.
    ASSERT_TRUE(dragAndDrop(link->clipboard(), ClipboardDirection::ToMac));
    PhoneTrial sending;
    sending.id = QUuid::createUuid();
    sending.peer = key.serviceName();
    sending.stage = PhoneTrial::Stage::Sending;
    // A trial in the middle of sending to the same peer gives the link a second thing to do once
    // connected, so that their order can be compared.
    link->trial().updatePhoneTrial(sending);
    scheduler.advance(1.0);

    peer = RawPeer::connectAsDesk(network, scheduler, key, desk.bundle());
    ASSERT_EQ(link->status(), Status::Connected);
    const auto types = parseSentFrames(peer->received()).types;
    const auto clipboard = std::find(types.begin(), types.end(), FileMessage::Clipboard);
    const auto trial = std::find(types.begin(), types.end(), FileMessage::Trial);
    // Both have to be found before the positions are compared. A missing trial message would be
    // the end iterator, which any clipboard message comes before.
    ASSERT_NE(clipboard, types.end());
    ASSERT_NE(trial, types.end());
    EXPECT_LT(clipboard, trial);
}

TEST_F(ClipboardWithRawDesk, AMissingAnswerEndsAtExactlyTwentyFiveSeconds) {
    const struct {
        const char* name;
        ClipboardDirection direction;
        const char* text;
    } cases[] = {
        {"writing to the desk", ClipboardDirection::ToMac, "Mac didn’t confirm the clipboard update."},
        {"copying from the desk", ClipboardDirection::ToPhone, "Couldn’t copy the clipboard"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new connection, so timers and cards of the previous one play no part.
        connect();
        clipboard().stagePhoneClipboard(kText, {}, 0);
        offer();
        ASSERT_TRUE(dragAndDrop(clipboard(), c.direction));
        const QUuid id = clipboard().drag()->id;
        // Taken before the scheduler runs, because the 25 s count from the drop itself.
        const double droppedAt = scheduler.now();
        scheduler.runDue();
        const auto sent = clipboardMessages(peer->takeReceived());
        // At least the begin, the move and the drop.
        ASSERT_GE(sent.size(), 3u);
        EXPECT_EQ(sent.back().kind, ClipboardMessage::Kind::DragDrop);
        // Toward the desk the contents travel with the drop. Toward the phone the drop only asks
        // for them, and they come in the answer.
        EXPECT_EQ(sent.back().contents.has_value(), c.direction == ClipboardDirection::ToMac);

        // The peer keeps the connection alive meanwhile, so what ends the request is its own time
        // limit and not a lost link.
        keepAliveUntil(droppedAt + 24.999);
        EXPECT_TRUE(clipboard().activity());
        EXPECT_EQ(clipboard().notice(), std::nullopt);
        keepAliveUntil(droppedAt + 25.0);
        EXPECT_EQ(clipboard().activity(), std::nullopt);
        EXPECT_EQ(noticeText(clipboard()), QString::fromUtf8(c.text));
        EXPECT_FALSE(clipboard().drag());
        scheduler.runDue();
        const auto after = clipboardMessages(peer->takeReceived());
        ASSERT_FALSE(after.empty());
        EXPECT_EQ(after.front(), ClipboardMessage::dragCancel(id)) << "the desk hears the drag is over";
        // A missing answer costs only the drag; the connection stays usable.
        EXPECT_EQ(link->status(), Status::Connected);
    }
}

TEST_F(ClipboardWithRawDesk, AStaleTimerOfAnEarlierRequestDoesNothing) {
    clipboard().stagePhoneClipboard(kText, {}, 0);
    ASSERT_TRUE(dragAndDrop(clipboard(), ClipboardDirection::ToMac));
    const QUuid first = clipboard().drag()->id;
    const double firstDrop = scheduler.now();
    keepAliveUntil(firstDrop + 10);
    // The first request is answered after 10 s, well before its limit at 25 s.
    answer(ClipboardMessage::dragReceipt(first, true, scheduler.now()));
    EXPECT_EQ(noticeText(clipboard()), QStringLiteral("Copied to Mac"));
    keepAliveUntil(firstDrop + 20);

    ASSERT_TRUE(dragAndDrop(clipboard(), ClipboardDirection::ToMac));
    const double secondDrop = scheduler.now();
    // The second drop was made at 20 s, so at 25.5 s the first request's time is past while the
    // second has used only 5.5 s. Its own limit comes at 45 s.
    keepAliveUntil(firstDrop + 25.5);
    EXPECT_EQ(clipboard().activity(), ClipboardActivity::WritingToMac);
    EXPECT_EQ(noticeText(clipboard()), std::nullopt);
    keepAliveUntil(secondDrop + 25.0);
    EXPECT_EQ(noticeText(clipboard()), QStringLiteral("Mac didn’t confirm the clipboard update."));
}

TEST_F(ClipboardWithRawDesk, DragMovesAreClampedAndAtMostThirtyASecond) {
    offer();
    ASSERT_TRUE(clipboard().beginClipboardDrag(ClipboardDirection::ToPhone));
    const QUuid id = clipboard().drag()->id;
    TavrinFilePreview::Pose invalid = kPose;
    invalid.width = 0;
    clipboard().moveClipboardDrag(1.7, kPose);  // the first is sent at once
    clipboard().moveClipboardDrag(0.5, kPose);  // inside 1/30 s: waits
    clipboard().moveClipboardDrag(0.6, kPose);  // replaces the waiting one
    scheduler.runDue();
    const auto first = clipboardMessages(peer->takeReceived());
    // The pull of 1.7 goes out as 1.0. The 0.5 does not appear here or later, because 0.6 took its
    // place while it waited.
    EXPECT_EQ(first, (std::vector{ClipboardMessage::dragBegin(id, ClipboardDirection::ToPhone, std::nullopt,
                                                              clipboard().macOffer()->id),
                                  ClipboardMessage::dragMove(id, 1.0, kPose)}));
    scheduler.advance(1.0 / 30.0);
    EXPECT_EQ(clipboardMessages(peer->takeReceived()), std::vector{ClipboardMessage::dragMove(id, 0.6, kPose)})
        << "the newest waiting sample goes when the interval ends";
    // Slightly more than 1/30 s, which is about 0.0333, so the next valid move may go at once.
    scheduler.advance(0.034);
    clipboard().moveClipboardDrag(NAN, kPose);  // ignored
    clipboard().moveClipboardDrag(0.3, invalid); // ignored
    // It goes out right away, clamped to 0, so the two ignored samples did not use up the
    // interval.
    clipboard().moveClipboardDrag(-0.2, kPose);
    scheduler.runDue();
    EXPECT_EQ(clipboardMessages(peer->takeReceived()), std::vector{ClipboardMessage::dragMove(id, 0.0, kPose)});
    scheduler.advance(1.0);
    EXPECT_TRUE(clipboardMessages(peer->takeReceived()).empty()) << "nothing waits once the newest was sent";
    // The last sample is the clamped 0, and a drop needs a pull of at least 0.75.
    EXPECT_FALSE(clipboard().dropClipboardDrag()) << "the last sample is not pulled far enough";

    // Hidden before the drop: the drag ends, the desk is told, the desk's card goes.
    clipboard().setClipboardTabVisible(false);
    scheduler.runDue();
    EXPECT_EQ(clipboardMessages(peer->takeReceived()), std::vector{ClipboardMessage::dragCancel(id)});
    EXPECT_FALSE(clipboard().drag());
    EXPECT_FALSE(clipboard().macOffer());
    // Hiding the tab is not a failure, so the drag ends without a notice.
    EXPECT_EQ(clipboard().notice(), std::nullopt);
}

TEST_F(ClipboardWithRawDesk, AnswersThatMatchNoRequestChangeNothing) {
    clipboard().stagePhoneClipboard(kText, {}, 0);
    ASSERT_TRUE(dragAndDrop(clipboard(), ClipboardDirection::ToMac));
    const QUuid id = clipboard().drag()->id;
    // Three near misses: the right kind with an unknown id, then the right id with a kind that
    // belongs to another sort of request. None may end the drop or write to the phone's
    // pasteboard.
    answer(ClipboardMessage::dragReceipt(QUuid::createUuid(), true, std::nullopt));
    answer(ClipboardMessage::receipt(id, true)); // a receipt is for queued contents, not drags
    answer(ClipboardMessage::dragContents(id, kText)); // contents are for drags toward the phone
    EXPECT_EQ(clipboard().activity(), ClipboardActivity::WritingToMac);
    EXPECT_TRUE(phone.pasteboard().items().empty());
    // The matching receipt still counts after the wrong ones. It reports failure, which gives its
    // own notice instead of the one for a missing answer.
    answer(ClipboardMessage::dragReceipt(id, false, std::nullopt));
    EXPECT_EQ(noticeText(clipboard()), QStringLiteral("Couldn’t copy. The clipboard may have changed."));
    EXPECT_EQ(link->status(), Status::Connected);
}

TEST_F(ClipboardWithRawDesk, FrameLengthLimits) {
    const QByteArray message =
        *encodeClipboardMessage(ClipboardMessage::offerOf(ClipboardOffer{QUuid::createUuid(), {}}));
    // A frame is one type byte, 0x06 for the clipboard, then the length in three bytes, highest
    // first, then the payload.
    const auto frame = [&](std::uint32_t length) {
        // JSON may end in white space: the message padded to the length under test.
        return QByteArray(1, '\x06') + bigEndian24(length) + message +
               QByteArray(static_cast<qsizetype>(length) - message.size(), ' ');
    };
    // 0x700000, or 7,340,032 bytes, is the longest payload accepted.
    peer->send(frame(0x700000));
    keepAliveUntil(scheduler.now() + 1);
    EXPECT_EQ(link->status(), Status::Connected);
    EXPECT_TRUE(clipboard().macOffer()) << "read and taken";

    // One byte above the limit, and a length of zero. Only the header is sent, so the link has to
    // refuse on the length alone, without waiting for a payload.
    for (const QByteArray& refused : {QByteArray("\x06\x70\x00\x01", 4), QByteArray("\x06\x00\x00\x00", 4)}) {
        // A refused length closes the link, so each case needs a new one.
        connect();
        peer->send(refused);
        scheduler.runDue();
        EXPECT_EQ(link->status(), Status::Disconnected);
    }
}

TEST_F(ClipboardWithRawDesk, AFrameMustArriveWithinTwentySeconds) {
    const struct {
        const char* name;
        double lastPieceAfter;
        bool taken;
    } cases[] = {{"last piece at 19.9 s", 19.9, true}, {"last piece at 20 s", 20.0, false}};
    const QByteArray message =
        *encodeClipboardMessage(ClipboardMessage::offerOf(ClipboardOffer{QUuid::createUuid(), {}}));
    // Four full pieces of 65,536 bytes and ten bytes over, 262,154 in all. The white space after
    // the JSON does not change the message.
    QByteArray payload = message + QByteArray(4 * 65536 + 10 - message.size(), ' ');
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        connect();
        // The 20 s run from the header. The pieces at 0, 5, 10 and 15 s do not extend them,
        // otherwise the last one at 20 s would still be taken.
        const double started = scheduler.now();
        peer->send(QByteArray(1, '\x06') + bigEndian24(static_cast<std::uint32_t>(payload.size())));
        // Pieces close enough together that the connection is never silent for 7 s.
        for (int piece = 0; piece < 4; ++piece) {
            scheduler.advanceTo(started + 5.0 * piece);
            peer->send(payload.mid(piece * 65536, 65536));
        }
        // At exactly 20 s the limit is reached before the last ten bytes are sent, so the frame is
        // lost and the link with it.
        scheduler.advanceTo(started + c.lastPieceAfter);
        peer->send(payload.mid(4 * 65536));
        scheduler.runDue();
        EXPECT_EQ(link->status() == Status::Connected, c.taken);
        EXPECT_EQ(clipboard().macOffer().has_value(), c.taken);
    }
}

// A host whose state a test sets directly, for paths a real link does not reach easily.
class FakeHost final : public ClipboardHost {
public:
    Role role() const override { return Role::Phone; }
    bool sharingOnly() const override { return false; }
    bool inShareSession() const override { return false; }
    bool receivesTrustedFilesOnly() const override { return false; }
    // Reporting no connection makes a drop take the queuing path, which depends on the pairing.
    bool isConnected() const override { return false; }
    bool hasConnection() const override { return false; }
    bool supportsClipboardDrag() const override { return false; }
    bool isTransferring() const override { return false; }
    std::optional<QString> pairingServiceName() const override { return pairing; }
    double toPeerTime(double local) const override { return local; }
    double toLocalTime(double peer) const override { return peer; }
    bool sendClipboardFrame(const QByteArray& payload) override {
        // The payload is recorded even though the call reports failure, so an attempt to send
        // would still be noticed.
        sent.push_back(payload);
        return false;
    }

    // A test can reset this in the middle of a drag to take the pairing away.
    std::optional<QString> pairing = QStringLiteral("tavrin-1234");
    std::vector<QByteArray> sent;
};

TEST(ClipboardDrop, ADropThatCannotBeQueuedWithoutAPairingReportsFailure) {
    ManualScheduler scheduler;
    FakeHost host;
    pasteboard::MemoryPasteboard pasteboard;
    ClipboardExchange clipboard(host, scheduler, &pasteboard);
    clipboard.setClipboardTabVisible(true);
    clipboard.stagePhoneClipboard(kText, {}, 0);
    ASSERT_TRUE(clipboard.beginClipboardDrag(ClipboardDirection::ToMac));
    // Just under the 0.75 that a drop needs. The refused drop leaves the drag in place, so it can
    // go on from here.
    clipboard.moveClipboardDrag(0.74, kPose);
    EXPECT_FALSE(clipboard.dropClipboardDrag()) << "not pulled far enough";
    ASSERT_TRUE(clipboard.drag());
    scheduler.advance(0.1);
    clipboard.moveClipboardDrag(0.75, kPose);

    // The pairing goes after the drag began, so the drop is what has to notice. With the pull now
    // sufficient, this is the only reason left for it to return false.
    host.pairing.reset();
    EXPECT_FALSE(clipboard.dropClipboardDrag());
    EXPECT_EQ(noticeText(clipboard), QStringLiteral("Pair with your Mac first."));
    EXPECT_EQ(clipboard.activity(), std::nullopt) << "nothing waits under a pairing that does not exist";
    EXPECT_FALSE(clipboard.drag());
    EXPECT_TRUE(host.sent.empty());
}

} // namespace
} // namespace tavrin::link::test
