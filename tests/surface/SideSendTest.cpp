/*
 * Drives SideSend through a finger's drag, a queued send and the pulling back of a sent stack,
 * with a fake link and a scheduler that moves only when told. Tracking opens the zone's playback
 * and sends the pull to the peer; an enqueued send takes the zone over through the callbacks set
 * in enqueue. The link's log shows what the peer was told and in which order. Tests clear it
 * between phases so that each comparison covers one phase only.
 */
#include "SurfaceFixture.h"
#include "link/transfer/FileTransferError.h"
#include "outgoing/FakeOutgoingLink.h"
#include "outgoing/PhoneOutgoingTransfer.h"
#include "surface/BottomDrop.h"
#include "surface/RecordingFeedbackSink.h"
#include "surface/SideSend.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace tavrin::surface {
namespace {

// Must format just as the fake link does, since the results are compared with its log as text.
std::string timeText(std::optional<double> time) {
    return time ? std::to_string(*time) : "none";
}

// A sender that takes a second and answers a confirmation half a second ahead, or fails.
Task<std::optional<double>> secondLongSend(Scheduler& scheduler, bool fails, CancellationToken token) {
    // The flag and the token are by-value parameters and live in the coroutine across this wait.
    // The scheduler is a reference and has to outlive the send.
    co_await sleepFor(scheduler, 1, token);
    if (fails) {
        throw link::FileTransferFailure(link::FileTransferError::ReadFailed);
    }
    co_return scheduler.clock().mediaTime() + 0.5;
}

// Members are built in the order written: the bottom takes a counter from feedback, and the side
// takes the bottom and that same counter.
class SideSendTest : public ::testing::Test, protected EdgeParts {
protected:
    ~SideSendTest() override {
        // Runs before the members are destroyed, so cancelled sends and timers due within the
        // embers' lifetime finish while the side and the bottom still exist.
        queue->cancel(queueLink, false);
        scheduler.advance(BottomDrop::kEmbersLifetime);
    }

    // The x on the left-edge zone at which the pull is `pull`.
    double xFor(double pull) const { return zone.inset + (1 - pull) * zone.ramp(); }
    // Needs an open playback; call it only after a track or a send has created one.
    double targetPull() const { return side.playback()->pull.target; }

    // Hooks the side into the queue as the owner of the zone for one send. An assertion failing in
    // here ends only this helper, not the calling test.
    void enqueue(bool fails) {
        outgoing::OutgoingSend send;
        send.link = &queueLink;
        send.tavrin.release = [this] { return side.release(); };
        send.tavrin.beginSending = [this](QPointF from) { side.beginSending(from); };
        send.tavrin.finish = [this](bool success, std::optional<double> at) { side.finish(success, at); };
        send.revealTiles = [](const std::set<QUuid>&) {};
        send.send = [this, fails](outgoing::OutgoingSend::Acknowledge, CancellationToken token) {
            return secondLongSend(scheduler, fails, std::move(token));
        };
        send.completion = [](std::exception_ptr) {};
        ASSERT_TRUE(queue->enqueue(std::move(send)));
    }

    SurfaceFeedback feedback{sink};
    int hapticStops = 0;
    bool reduceMotion = false;
    BottomDrop bottom{scheduler, [] { return BottomDrop::Conditions{}; }, [] {}, feedback.dropImpact};
    SideZone zone{QRectF(0, 0, 400, 800), 400, 20, false};
    SideSend side{{scheduler, link, *queue, queueLink, link::TavrinFilePreview::Edge::Left, bottom,
                   feedback.dropImpact, [this] { ++hapticStops; }, [this] { return reduceMotion; }}};
};

TEST_F(SideSendTest, TrackingOpensTheZoneAndMirrorsThePullOnlyBeyondTheDeadBand) {
    // 0.06 is still inside the dead band: the result is 0 and neither a playback nor a message to
    // the peer appears. 0.07 is outside and is passed on as it is, not rescaled.
    EXPECT_EQ(side.track(xFor(0.06), zone), 0);
    EXPECT_FALSE(side.playback());
    EXPECT_TRUE(link.calls.empty()) << "cancel without an engaged track only clears the drop flag";

    EXPECT_NEAR(side.track(xFor(0.07), zone), 0.07, 1e-9);
    EXPECT_NEAR(targetPull(), 0.07, 1e-9);
    EXPECT_EQ(side.track(-5, zone), 1) << "a finger past the edge";
    // Opens the bottom run so that the next side track has one to end.
    bottom.track(0.5);
    side.track(xFor(0.5), zone);
    EXPECT_FALSE(bottom.run().playback) << "a side drag ends the bottom drag";

    side.track(std::nullopt, zone);
    EXPECT_TRUE(side.playback()->isFading());
    EXPECT_EQ(link.calls, (std::vector<std::string>{"pull 0.070000", "pull 1.000000",
                                                    "pull 0.500000", "pull none"}));
    EXPECT_EQ(hapticStops, 1);
}

TEST_F(SideSendTest, ADragThatReachedThePeerWithdrawsItsPullWhateverTheLinkDoesSince) {
    side.track(xFor(0.5), zone);
    link.transferring = true; // the peer began to send meanwhile
    side.track(xFor(0.6), zone);
    // The pull of 0.6 was held back because a transfer had begun, but the peer still holds the
    // earlier 0.5, so it must be withdrawn all the same.
    side.cancel();
    EXPECT_EQ(link.calls, (std::vector<std::string>{"pull 0.500000", "pull none"}))
        << "the peer's light would stay open on a pull nobody holds";

    link.calls.clear();
    side.track(xFor(0.5), zone);
    EXPECT_TRUE(link.calls.empty()) << "a transfer in flight owns the peer's light";
    side.cancel();
    EXPECT_TRUE(link.calls.empty()) << "and a drag that never reached the peer leaves it alone";
}

TEST_F(SideSendTest, ASendHoldsTheZoneAndEndsInAReceiptOrAnInterruption) {
    side.track(xFor(0.8), zone);
    enqueue(false);
    EXPECT_NEAR(targetPull(), SideSend::kHeldPull, 1e-9) << "released: held at 0.84";
    link.calls.clear();

    // Advancing by 0 runs the work that is due without moving the clock, so the time read next is
    // the time the send began.
    scheduler.advance(0);
    const double began = scheduler.clock().mediaTime();
    EXPECT_EQ(link.calls, (std::vector<std::string>{"preparing", "release " + timeText(began), "pull 0.840000"}));
    EXPECT_TRUE(side.burst());
    link.calls.clear();
    side.track(xFor(0.5), zone);
    EXPECT_NEAR(targetPull(), SideSend::kHeldPull, 1e-9) << "the queue owns a send on this edge";
    EXPECT_TRUE(link.calls.empty()) << "a transfer in flight owns the peer's light";
    // Ends the drag only; the send goes on and still delivers its receipt below.
    side.cancel();

    scheduler.advance(1);
    // The send answers with its finishing time plus half a second, so the receipt starts in the
    // future and not when the answer arrives.
    const double confirmed = scheduler.clock().mediaTime() + 0.5;
    EXPECT_EQ(link.calls, (std::vector<std::string>{"prepared", "pull none", "finish " + timeText(confirmed)}));
    ASSERT_TRUE(side.receipt().confirmation);
    EXPECT_DOUBLE_EQ(side.receipt().confirmation->startedAt, confirmed) << "a receipt in the future starts then";
    EXPECT_TRUE(side.receipt().confirmation->isGreenReceipt);
    EXPECT_EQ(feedback.dropImpact.count(), 1);

    reduceMotion = true;
    side.track(xFor(0.8), zone);
    enqueue(true);
    scheduler.advance(0);
    // The burst left from the first send is older than now; a new one would have started at the
    // current time.
    EXPECT_LT(side.burst()->startedAt, scheduler.clock().mediaTime()) << "no new burst with reduce motion";
    link.calls.clear();
    scheduler.advance(1);
    // A failure also withdraws the pull, but aborts the batch and finishes without a time.
    EXPECT_EQ(link.calls, (std::vector<std::string>{"prepared", "pull none", "abort", "finish none"}));
    EXPECT_FALSE(side.receipt().transferStartedAt);
    EXPECT_EQ(feedback.dropImpact.count(), 1) << "an interrupted send shows no receipt";
}

TEST_F(SideSendTest, PullingASentStackBackFollowsTheFingerUnlessTheQueueStillNeedsTheEdge) {
    enqueue(false);
    scheduler.advance(0.5);
    // Half a second in, the one-second send is still running, so its job is at the front.
    const QUuid running = queue->jobs().front().id;

    side.trackRetraction(xFor(0.5), QUuid::createUuid(), zone);
    EXPECT_FALSE(side.retractingTransfer()) << "an id the queue does not hold changes nothing";
    EXPECT_NEAR(targetPull(), SideSend::kHeldPull, 1e-9);

    // Only this job on the edge: the zone follows the finger and fades at the dead band.
    side.trackRetraction(xFor(0.5), running, zone);
    EXPECT_TRUE(side.retractingTransfer());
    EXPECT_NEAR(targetPull(), 0.5, 1e-9);
    // With no other job needing the edge, the dead band applies as in a drag, and the zone fades.
    side.trackRetraction(xFor(0.06), running, zone);
    EXPECT_TRUE(side.playback()->isFading());

    // A second job on the link: never below the held pull.
    enqueue(false);
    side.trackRetraction(xFor(0.0), running, zone);
    EXPECT_NEAR(targetPull(), SideSend::kHeldPull, 1e-9);
    EXPECT_FALSE(side.playback()->isFading());
    side.trackRetraction(std::nullopt, std::nullopt, zone);
    EXPECT_FALSE(side.retractingTransfer());

    // Once the queue no longer needs the edge, a commit keeps the burst and the zone only for an item drag.
    side.trackRetraction(xFor(0.3), running, zone);
    // Three seconds cover the rest of the first send and the whole of the second, even one after
    // the other.
    scheduler.advance(3);
    ASSERT_TRUE(queue->jobs().empty());
    EXPECT_FALSE(side.burst()) << "a send's burst lasts 0.43 s";
    // Called directly to get a fresh burst without a job in the queue, so that only the item drag
    // decides whether the commit keeps it.
    side.beginSending(QPointF(10, 300));
    side.track(xFor(0.9), zone);
    side.commitRetraction();
    EXPECT_FALSE(side.retractingTransfer());
    EXPECT_TRUE(side.burst());
    EXPECT_FALSE(side.playback()->isFading());
    // With the drag gone, the same commit now clears the burst.
    side.cancel();
    side.commitRetraction();
    EXPECT_FALSE(side.burst());
}

TEST_F(SideSendTest, AHeldFileIsNearerTheCloserItIsToTheDropBoundary) {
    // The place where the pull is 0.75, the same value at which the gradient arms.
    const double boundary = zone.inset + 0.25 * zone.ramp();
    struct Case {
        double x;
        float proximity;
    };
    // Proximity grows linearly from 0 at x 400 to 1 at the boundary, so the midpoint gives 0.5.
    // Beyond the boundary it stays at 1.
    const Case cases[] = {{400, 0}, {400 - (400 - boundary) / 2, 0.5F}, {boundary, 1}, {0, 1}};
    for (const auto& c : cases) {
        side.trackHeldFile({c.x, 300}, zone, std::nullopt);
        EXPECT_NEAR(side.fileHold()->proximity, c.proximity, 1e-6) << "at x " << c.x;
    }
    const double startedAt = side.fileHold()->startedAt;
    scheduler.advance(1);
    side.trackHeldFile({200, 300}, zone, std::nullopt);
    EXPECT_EQ(side.fileHold()->startedAt, startedAt) << "one hold keeps its start";
    side.endFileHold();
    EXPECT_FALSE(side.fileHold());
    // Only ending the hold stops the haptics; the repeated tracking before it does not.
    EXPECT_EQ(hapticStops, 1);
}

} // namespace
} // namespace tavrin::surface
