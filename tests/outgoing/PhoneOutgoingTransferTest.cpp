/*
 * Drives a PhoneOutgoingTransfer queue through two fake links and a hand-moved clock, and checks
 * the order in which queued sends begin, finish, fail, get cancelled or are pulled back. A send
 * built by the fixture writes its callbacks into one shared log as "name: event", so an expected
 * vector fixes both what happened and in which order. Tests enqueue, advance the scheduler so that
 * the queue's tasks can run, then take the log; advance(0) runs work that is already due without
 * moving time. The queue's phase, failure, jobs and previews are read beside the log, because some
 * refusals leave no event there.
 */
#include "FakeOutgoingLink.h"
#include "link/transfer/FileTransferError.h"
#include "outgoing/PhoneOutgoingTransfer.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace tavrin::outgoing {
namespace {

using link::FileTransferError;
using link::Status;
using Phase = PhoneOutgoingTransfer::Phase;
using Edge = link::TavrinFilePreview::Edge;

// The two messages the tests expect the user to see. They are compared both with the queue's
// recorded failure and with the text that outcome() makes from the completion's error.
const QString disconnectedText = QStringLiteral("Connect both devices and try again.");
const QString backgroundText = QStringLiteral("The transfer stopped when Tavrin went into the background.");

// A sender that takes `seconds`, has every item confirmed half-way, and then fails or returns the time.
Task<std::optional<double>> timedSend(Scheduler& scheduler, double seconds, std::optional<FileTransferError> fails,
                                      std::vector<QUuid> items, OutgoingSend::Acknowledge acknowledge,
                                      CancellationToken token) {
    // The confirmations come exactly half-way: a 4 second send begun at 0 acknowledges its items
    // at 2 and returns at 4. Both sleeps get the token, so a cancel can land before or after the
    // confirmations.
    co_await sleepFor(scheduler, seconds / 2, token);
    for (const auto& item : items) {
        acknowledge(item, scheduler.clock().mediaTime());
    }
    co_await sleepFor(scheduler, seconds / 2, token);
    // The failure is thrown only after every item was acknowledged and the full time has passed,
    // so a failing send still takes `seconds`.
    if (fails) {
        throw link::FileTransferFailure(*fails);
    }
    co_return scheduler.clock().mediaTime();
}

// Turns a completion's error into log text by rethrowing it and catching by type; a null pointer
// means success. An exception of a type not caught here leaves the function, so an unexpected
// error is not logged as if it were a known outcome.
std::string outcome(const std::exception_ptr& error) {
    if (!error) {
        return "ok";
    }
    try {
        std::rethrow_exception(error);
    } catch (const CancellationError&) {
        return "cancelled";
    } catch (const InterruptedTransferError& interruption) {
        return description(interruption.reason()).toStdString();
    } catch (const link::FileTransferFailure& failure) {
        return link::description(failure.error()).toStdString();
    }
}

// The knobs of one test send, meant for designated initialisers so that a test names only what
// differs from a one second successful send to the desk. `toPhone` is independent of the link
// passed to enqueue(), so a test that uses `phone` has to set it as well.
struct SendOptions {
    double seconds = 1;
    std::optional<FileTransferError> fails;
    std::optional<link::TavrinFilePreview> snapshot;
    bool toPhone = false;
};

class PhoneOutgoingTransferTest : public ::testing::Test {
protected:
    ~PhoneOutgoingTransferTest() override {
        // Every job ends, so no task outlives the test.
        queue->appDidBecomeActive();
        // A link's jobs are cancelled by link and direction together. A test may have left the app
        // in the background, which is why it is made active before this.
        queue->cancel(desk, false);
        queue->cancel(phone, true);
        // A running job ends on a later turn than its cancel, so the clock has to move here. The
        // callbacks write to `log` and `revealed`, which are destroyed before `queue`, so they
        // must have run by the end of this body.
        scheduler.advance(60);
    }

    // Queues a send named `name`, logging what the surface and the completion hear as "name: event".
    bool enqueue(FakeOutgoingLink& link, const std::string& name, SendOptions options = {}) {
        // The sender acknowledges the very ids found in the snapshot. Without a snapshot the list
        // stays empty and nothing is confirmed half-way.
        std::vector<QUuid> items;
        if (options.snapshot) {
            for (const auto& item : options.snapshot->items) {
                items.push_back(item.id);
            }
        }
        OutgoingSend send;
        send.link = &link;
        send.toPhone = options.toPhone;
        send.snapshot = options.snapshot;
        send.tavrin.release = [this, name] {
            log.push_back(name + ": release");
            return scheduler.clock().mediaTime();
        };
        send.tavrin.beginSending = [this, name](QPointF) { log.push_back(name + ": begin"); };
        // " at" is logged only when a time is given, so "finish true at" also proves that the
        // sender's returned time reached the surface, while "finish false" shows that none came
        // with it.
        send.tavrin.finish = [this, name](bool success, std::optional<double> at) {
            log.push_back(name + ": finish " + (success ? "true" : "false") + (at ? " at" : ""));
        };
        send.revealTiles = [this, name](const std::set<QUuid>& itemIDs) {
            log.push_back(name + ": reveal");
            revealed = itemIDs;
        };
        // Options and items are captured by value because the queue may call this long after
        // enqueue() has returned, for instance when the job waits behind another.
        send.send = [this, options, items](OutgoingSend::Acknowledge acknowledge, CancellationToken token) {
            return timedSend(scheduler, options.seconds, options.fails, items, std::move(acknowledge), std::move(token));
        };
        send.completion = [this, name](std::exception_ptr error) { log.push_back(name + ": " + outcome(error)); };
        return queue->enqueue(std::move(send));
    }

    // Gives "none" when no failure is recorded, so a test can compare text without first checking
    // the optional.
    std::string failureText() const { return queue->failure() ? queue->failure()->message.toStdString() : "none"; }
    // Returns the log and empties it, so each expectation covers only the events since the last
    // call.
    std::vector<std::string> takeLog() { return std::exchange(log, {}); }

    // Declared first because the queue is created with it, and so it is also destroyed after the
    // queue.
    ManualScheduler scheduler;
    FakeOutgoingLink desk{QStringLiteral("desk-A")};
    FakeOutgoingLink phone{QStringLiteral("phone-B")};
    std::shared_ptr<PhoneOutgoingTransfer> queue = PhoneOutgoingTransfer::create(scheduler);
    std::vector<std::string> log;
    std::set<QUuid> revealed;
};

// Job a is held back by its busy link, while b's link is free. That b still waits shows there is
// one queue for both links rather than one for each.
TEST_F(PhoneOutgoingTransferTest, SendsRunOneAtATimeInQueuedOrderAcrossLinks) {
    desk.setTransferring(true);
    ASSERT_TRUE(enqueue(desk, "a"));
    ASSERT_TRUE(enqueue(phone, "b", {.toPhone = true}));
    EXPECT_EQ(queue->phase(), Phase::Waiting);
    // Five seconds is far more than either one second send needs, so the lack of a "begin" shows
    // waiting and not slowness. Both surfaces are released even though neither job can start.
    scheduler.advance(5);
    EXPECT_EQ(takeLog(), (std::vector<std::string>{"a: release", "b: release"})) << "b waits behind a";

    desk.setTransferring(false);
    scheduler.advance(0);
    EXPECT_EQ(queue->phase(), Phase::Sending);
    EXPECT_TRUE(queue->isSending(desk));
    EXPECT_FALSE(queue->isSending(phone));
    // One second ends a, and b begins within the same advance; the next second ends b. The log
    // taken afterwards therefore holds both runs without overlap.
    scheduler.advance(1);
    EXPECT_TRUE(queue->isSending(phone)) << "the next job starts without another call";
    scheduler.advance(1);
    EXPECT_EQ(takeLog(), (std::vector<std::string>{"a: begin", "a: finish true at", "a: ok", "b: begin",
                                                   "b: finish true at", "b: ok"}));
    EXPECT_EQ(queue->phase(), Phase::Idle);
    EXPECT_TRUE(queue->jobs().empty());
    // Once its jobs are done, the queue must no longer observe the link.
    EXPECT_EQ(desk.observerCount(), 0u);
}

// Each case breaks one condition: the first has no service name though it is connected, the others
// have a name but a status that is not a finished pairing. A link that is merely disconnected is
// accepted, as the end of the test shows.
TEST_F(PhoneOutgoingTransferTest, EnqueueRefusesALinkWithoutAUsablePairing) {
    struct Case {
        const char* name;
        std::optional<QString> serviceName;
        Status status;
    };
    const Case cases[] = {
        {"no key", std::nullopt, Status::Connected},
        {"unpaired", QStringLiteral("desk-A"), Status::Unpaired},
        {"pairing", QStringLiteral("desk-A"), Status::Pairing},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        desk.setServiceName(c.serviceName);
        desk.setStatus(c.status);
        // Clears the previous case's failure, so the text checked below must come from this
        // refusal.
        queue->dismissFailure();
        EXPECT_FALSE(enqueue(desk, "a", {.toPhone = true}));
        EXPECT_EQ(failureText(), disconnectedText.toStdString());
        EXPECT_TRUE(queue->failure()->toPhone);
        EXPECT_TRUE(queue->jobs().empty());
        EXPECT_TRUE(takeLog().empty()) << "nothing released";
    }
    // A disconnected link with a pairing queues and waits.
    desk.setServiceName(QStringLiteral("desk-A"));
    desk.setStatus(Status::Disconnected);
    EXPECT_TRUE(enqueue(desk, "b"));
    EXPECT_EQ(queue->phase(), Phase::Waiting);
    EXPECT_EQ(failureText(), "none") << "queuing into an empty queue clears the failure";
}

// Job a stays queued because its link is down, so b joins a queue that is not empty and the
// refusal's message must survive. Queuing into an empty queue would have cleared it.
TEST_F(PhoneOutgoingTransferTest, QueuingBehindAnotherJobKeepsTheFailure) {
    desk.setStatus(Status::Disconnected);
    ASSERT_TRUE(enqueue(desk, "a"));
    phone.setStatus(Status::Unpaired);
    ASSERT_FALSE(enqueue(phone, "refused", {.toPhone = true}));
    ASSERT_TRUE(enqueue(desk, "b"));
    EXPECT_EQ(failureText(), disconnectedText.toStdString());
}

// The send is 1 second into its 5 when the app leaves the foreground. It ends as an interruption
// with its own text, not as a plain cancel, and that text becomes the failure to show.
TEST_F(PhoneOutgoingTransferTest, BackgroundDuringASendRecordsTheInterruption) {
    ASSERT_TRUE(enqueue(desk, "a", {.seconds = 5}));
    scheduler.advance(1);
    queue->appDidEnterBackground();
    scheduler.advance(0);
    EXPECT_EQ(takeLog(), (std::vector<std::string>{"a: release", "a: begin", "a: finish false",
                                                   "a: " + backgroundText.toStdString()}));
    EXPECT_EQ(failureText(), backgroundText.toStdString());
    EXPECT_FALSE(queue->failure()->toPhone);
    EXPECT_EQ(queue->phase(), Phase::Idle);
}

// The cancel comes first and decides the outcome: going into the background before the job has
// wound down must not turn it into an interruption with an alert.
TEST_F(PhoneOutgoingTransferTest, CancelThenBackgroundRecordsNothing) {
    ASSERT_TRUE(enqueue(desk, "a", {.seconds = 5}));
    scheduler.advance(1);
    queue->cancel(desk, false);
    queue->appDidEnterBackground();
    scheduler.advance(0);
    EXPECT_EQ(takeLog(), (std::vector<std::string>{"a: release", "a: begin", "a: finish false", "a: cancelled"}));
    EXPECT_EQ(failureText(), "none");
}

TEST_F(PhoneOutgoingTransferTest, AWaitingJobSurvivesTheBackground) {
    desk.setStatus(Status::Disconnected);
    ASSERT_TRUE(enqueue(desk, "a"));
    scheduler.advance(0);
    queue->appDidEnterBackground();
    // The link becomes usable while the app is still in the background. The job must neither start
    // nor fail during the next five seconds; it begins only after the app is active again.
    desk.setStatus(Status::Connected);
    scheduler.advance(5);
    EXPECT_EQ(queue->phase(), Phase::Waiting);
    EXPECT_EQ(failureText(), "none");

    queue->appDidBecomeActive();
    scheduler.advance(0);
    EXPECT_EQ(queue->phase(), Phase::Sending);
    scheduler.advance(1);
    EXPECT_EQ(takeLog(), (std::vector<std::string>{"a: release", "a: begin", "a: finish true at", "a: ok"}));
}

// Both jobs use the same link object, but the link's service name changes from desk-A to desk-C
// between them. The job queued under the old name must fail, while the one queued under the new
// name waits for the connection.
TEST_F(PhoneOutgoingTransferTest, PairingAnotherDeviceFailsTheWaitingJobOnly) {
    desk.setStatus(Status::Disconnected);
    ASSERT_TRUE(enqueue(desk, "old"));
    scheduler.advance(0);
    desk.setServiceName(QStringLiteral("desk-C"));
    // Queued before the scheduler has run, so the queue finds both jobs on its next turn and has
    // to tell them apart. The old job's failure is therefore logged after the new one's release.
    ASSERT_TRUE(enqueue(desk, "new"));
    scheduler.advance(0);
    EXPECT_EQ(takeLog(), (std::vector<std::string>{"old: release", "new: release",
                                                   "old: " + disconnectedText.toStdString()}))
        << "no finish: the surface never began sending";
    EXPECT_EQ(failureText(), disconnectedText.toStdString());

    desk.setStatus(Status::Connected);
    scheduler.advance(2);
    EXPECT_EQ(takeLog(), (std::vector<std::string>{"new: begin", "new: finish true at", "new: ok"}));
}

// The sender throws after its one second. The surface must hear a single "finish false" before the
// completion gets the error, and the failure keeps the direction of the send.
TEST_F(PhoneOutgoingTransferTest, ASenderFailureFinishesTheSurfaceOnceAndIsShown) {
    ASSERT_TRUE(enqueue(phone, "a", {.fails = FileTransferError::SaveFailed, .toPhone = true}));
    scheduler.advance(2);
    const auto saveFailed = link::description(FileTransferError::SaveFailed).toStdString();
    EXPECT_EQ(takeLog(), (std::vector<std::string>{"a: release", "a: begin", "a: finish false", "a: " + saveFailed}));
    EXPECT_EQ(failureText(), saveFailed);
    EXPECT_TRUE(queue->failure()->toPhone);
}

TEST_F(PhoneOutgoingTransferTest, CancelByIdStopsTheRunningOrRemovesOnePendingJob) {
    ASSERT_TRUE(enqueue(desk, "a", {.seconds = 5}));
    ASSERT_TRUE(enqueue(desk, "b"));
    ASSERT_TRUE(enqueue(desk, "c"));
    scheduler.advance(1);
    takeLog();

    // Index 0 is the running job a, so index 1 is b, the first one still pending.
    const QUuid b = queue->jobs()[1].id;
    queue->cancel(QUuid::createUuid());
    EXPECT_EQ(queue->jobs().size(), 3u) << "an unknown id does nothing";
    // A pending job's completion runs inside cancel(), which is why the log is checked without
    // advancing the clock. It never began, so there is no "finish" for it.
    queue->cancel(b);
    EXPECT_EQ(takeLog(), (std::vector<std::string>{"b: cancelled"}));
    // No id means the running job. Its end needs a turn of the scheduler, and in that same turn c,
    // next in line now that b is gone, begins.
    queue->cancel(std::nullopt);
    scheduler.advance(0);
    EXPECT_EQ(takeLog(), (std::vector<std::string>{"a: finish false", "a: cancelled", "c: begin"}));
    EXPECT_EQ(failureText(), "none") << "a cancelled send shows no alert";
}

TEST_F(PhoneOutgoingTransferTest, CancelForALinkLeavesTheOtherLinksJobsAndFailure) {
    phone.setStatus(Status::Disconnected);
    ASSERT_TRUE(enqueue(phone, "p1", {.toPhone = true}));
    ASSERT_TRUE(enqueue(desk, "d"));
    ASSERT_TRUE(enqueue(phone, "p2", {.toPhone = true}));
    scheduler.advance(0);
    takeLog();

    // Job p1 is at the head, waiting for its link, with d between it and p2. Cancelling the phone
    // ends p2 before p1, and removing the head lets d start.
    queue->cancel(phone, true);
    scheduler.advance(0);
    EXPECT_EQ(takeLog(), (std::vector<std::string>{"p2: cancelled", "p1: cancelled", "d: begin"}))
        << "a waiting job ends without the surface's finish";
    scheduler.advance(1);
    EXPECT_EQ(queue->phase(), Phase::Idle);

    // Sets up a failure towards the desk. A cancel clears a failure only in its own direction, so
    // the phone's cancel leaves the text and the desk's removes it, though there is no job left to
    // cancel.
    desk.setStatus(Status::Unpaired);
    ASSERT_FALSE(enqueue(desk, "refused"));
    queue->cancel(phone, true);
    EXPECT_EQ(failureText(), disconnectedText.toStdString()) << "a failure towards the desk stays";
    queue->cancel(desk, false);
    EXPECT_EQ(failureText(), "none");
    EXPECT_EQ(queue->phase(), Phase::Idle);
}

// Here the other link's job is already running, unlike the waiting head in the test before. Only
// the two pending phone jobs may end, last queued first.
TEST_F(PhoneOutgoingTransferTest, CancelForALinkLeavesAnotherLinksRunningSend) {
    ASSERT_TRUE(enqueue(desk, "d", {.seconds = 4}));
    ASSERT_TRUE(enqueue(phone, "p1", {.toPhone = true}));
    ASSERT_TRUE(enqueue(phone, "p2", {.toPhone = true}));
    scheduler.advance(1);
    ASSERT_TRUE(queue->isSending(desk));
    takeLog();

    queue->cancel(phone, true);
    scheduler.advance(0);
    EXPECT_EQ(takeLog(), (std::vector<std::string>{"p2: cancelled", "p1: cancelled"}));
    EXPECT_TRUE(queue->isSending(desk)) << "the desk's send goes on";
    // The send began at 0 and 1 second has passed, so 3 more complete its 4 seconds undisturbed.
    scheduler.advance(3);
    EXPECT_EQ(takeLog(), (std::vector<std::string>{"d: finish true at", "d: ok"}));
}

TEST_F(PhoneOutgoingTransferTest, CancelAllDropsEveryJobAndTellsWhenTheRunningOneHasEnded) {
    ASSERT_TRUE(enqueue(desk, "a", {.seconds = 5}));
    ASSERT_TRUE(enqueue(phone, "b", {.toPhone = true}));
    ASSERT_TRUE(enqueue(desk, "c"));
    scheduler.advance(1);
    takeLog();
    int ended = 0;
    // Connected once the run is under way, so the counter sees only its end.
    QObject::connect(queue.get(), &PhoneOutgoingTransfer::runEnded, queue.get(), [&ended] { ++ended; });

    // Pending jobs are completed during this call, from the back of the queue. The running one is
    // only told to stop, so isRunning() stays true and runEnded waits for the next turn.
    queue->cancelAll();
    EXPECT_EQ(takeLog(), (std::vector<std::string>{"c: cancelled", "b: cancelled"}));
    EXPECT_TRUE(queue->isRunning()) << "the running job ends on a later turn";
    EXPECT_EQ(ended, 0);
    scheduler.advance(0);
    EXPECT_EQ(takeLog(), (std::vector<std::string>{"a: finish false", "a: cancelled"}));
    EXPECT_FALSE(queue->isRunning());
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(queue->phase(), Phase::Idle);
    EXPECT_TRUE(queue->jobs().empty());

    queue->cancelAll();
    EXPECT_EQ(ended, 1) << "with nothing running there is nothing to end";
}

TEST_F(PhoneOutgoingTransferTest, PublishesTheStackOrClearsAStalePreviewWhenSendingBegins) {
    link::TavrinFilePreview stack;
    stack.id = QUuid::createUuid();
    stack.image = QByteArray("cover");
    // One item has an image and the other has none, so the calls below show that the missing image
    // is passed on too.
    stack.items = {{QUuid::createUuid(), {}, true, QByteArray("one")}, {QUuid::createUuid(), {}, true, std::nullopt}};
    ASSERT_TRUE(enqueue(desk, "a", {.snapshot = stack}));
    scheduler.advance(0);
    EXPECT_EQ(desk.calls, (std::vector<std::string>{"track", "image cover", "items 2", "item image one",
                                                    "item image none"}));
    scheduler.advance(1);

    desk.calls.clear();
    // A send without a snapshot must still clear the preview that the first send left on the link.
    ASSERT_TRUE(enqueue(desk, "b"));
    scheduler.advance(0);
    EXPECT_EQ(desk.calls, (std::vector<std::string>{"clear"}));
    scheduler.advance(1);

    desk.calls.clear();
    desk.setCanPreviewFiles(false);
    stack.id = QUuid::createUuid();
    ASSERT_TRUE(enqueue(desk, "c", {.snapshot = stack}));
    scheduler.advance(2);
    EXPECT_TRUE(desk.calls.empty()) << "a link that cannot show previews is sent nothing";
    EXPECT_EQ(log.back(), "c: ok") << "the send itself goes on";
}

TEST_F(PhoneOutgoingTransferTest, RetractingAPendingStackCancelsItsJobAndRevealsItsTilesOnce) {
    const auto running = stackOf(2);
    const auto pending = stackOf(3);
    ASSERT_TRUE(enqueue(desk, "a", {.seconds = 4, .snapshot = running}));
    // With the stack's own job alone on the link the answer is false. It turns true for the
    // pending stack below because the running job shares the link.
    EXPECT_FALSE(queue->needsTavrinWhenRetracting(running.id, Edge::Left, desk));
    ASSERT_TRUE(enqueue(desk, "b", {.snapshot = pending}));
    EXPECT_TRUE(queue->needsTavrinWhenRetracting(pending.id, Edge::Left, desk)) << "another job on the link";
    scheduler.advance(1);
    takeLog();

    // Only items 0 and 2 of the three come back, so these two ids, and not item 1, must be
    // revealed when the pull-back finishes.
    const std::map<QUuid, int> back{{pending.items[0].id, 0}, {pending.items[2].id, 1}};
    // Retracting a pending stack cancels its job within the call, but its tiles stay hidden until
    // finishRetraction() is called.
    ASSERT_TRUE(queue->retract(pending.id, back, QSizeF(4, 2), 7.5));
    EXPECT_EQ(takeLog(), (std::vector<std::string>{"b: cancelled"}));
    EXPECT_EQ(queue->jobs().size(), 1u);
    EXPECT_EQ(queue->previews().size(), 1u) << "the retracted stack leaves the outgoing list";
    EXPECT_FALSE(queue->retract(running.id, {{running.items[0].id, 0}}, {}, 0)) << "one pull-back at a time";

    queue->finishRetraction(running.id);
    EXPECT_TRUE(queue->retraction()) << "another id does nothing";
    // Called twice with the right id: the first call reveals the tiles and ends the retraction,
    // the second finds none and must not reveal again.
    queue->finishRetraction(pending.id);
    queue->finishRetraction(pending.id);
    EXPECT_EQ(takeLog(), (std::vector<std::string>{"b: reveal"}));
    EXPECT_EQ(revealed, (std::set<QUuid>{pending.items[0].id, pending.items[2].id}));
    EXPECT_FALSE(queue->retraction());
}

TEST_F(PhoneOutgoingTransferTest, RetractingTheRunningStackStopsItUnlessEveryCardDeparted) {
    const auto stack = stackOf(2);
    ASSERT_TRUE(enqueue(desk, "a", {.seconds = 4, .snapshot = stack}));
    scheduler.advance(3); // both items confirmed at 2
    // At 3 seconds both items were confirmed a second ago, so none is left to pull back; the call
    // is refused and the send goes on.
    EXPECT_FALSE(queue->retract(stack.id, {{stack.items[0].id, 0}, {stack.items[1].id, 1}}, {}, 0));
    EXPECT_EQ(queue->phase(), Phase::Sending);
    scheduler.advance(1);
    EXPECT_FALSE(queue->retract(stack.id, {{stack.items[0].id, 0}}, {}, 0)) << "the send already ended";
    takeLog();

    const auto next = stackOf(2);
    ASSERT_TRUE(enqueue(desk, "b", {.seconds = 4, .snapshot = next}));
    scheduler.advance(1);
    // This send is only 1 second into its 4 and confirms its items at 2, so nothing has departed
    // yet. Pulling back a single item is enough to stop the whole send, which ends as a cancel
    // without an alert.
    ASSERT_TRUE(queue->retract(next.id, {{next.items[1].id, 1}}, {}, 0));
    scheduler.advance(0);
    EXPECT_EQ(takeLog(), (std::vector<std::string>{"b: release", "b: begin", "b: finish false", "b: cancelled"}));
    EXPECT_EQ(failureText(), "none");
    EXPECT_EQ(queue->phase(), Phase::Idle);
}

} // namespace
} // namespace tavrin::outgoing
