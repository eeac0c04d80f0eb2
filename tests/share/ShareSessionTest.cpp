/*
 * Checks the life of a share session against a scripted link, a scripted photo permission and
 * virtual time. A session moves along two tracks that the tests drive separately: its phase, from
 * loading the items to sending, confirming and leaving, and its route, from looking for the
 * desktop to ready or unavailable. Copying happens on a real worker thread, so loading needs the
 * event loop, while delays and deadlines pass when a test advances the scheduler. A share ends
 * with one recorded outcome, completed or cancelled, and its staged copies must be gone once it
 * has settled.
 */
#include "share/ShareSession.h"

#include "ShareFakes.h"

#include "link/transfer/FileTransferError.h"
#include "support/TestFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include "WorkerGate.h"

#include <gtest/gtest.h>

namespace tavrin::share {
namespace {

using PhaseKind = ShareSession::Phase::Kind;
using RouteKind = ShareSession::Route::Kind;
using link::Status;
using test::Access;
using test::FakeLink;
using test::RecordedRequest;

class Sessions : public ::testing::Test {
protected:
    // The file closes when it goes out of scope, so all bytes are flushed before the caller uses
    // the path.
    QString write(const QString& name, qsizetype size) {
        const QString path = folder.file(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(size, 'x'));
        return path;
    }

    // Every session is closed and settled at the end, so that no loading outlives the test.
    void TearDown() override {
        // Cancelling alone is not enough: a copy may still be running on the worker, and its end
        // is only noticed while the event loop runs.
        for (const auto& made : sessions) {
            made->cancel();
            EXPECT_TRUE(tavrin::test::runEventLoopUntil([&] { return made->isSettled(); }));
        }
    }

    // Builds a session without starting it, so that a test can still change the link or the
    // access. The outcome goes to the fixture's request unless the test passes its own.
    std::shared_ptr<ShareSession> make(std::vector<SharedItem> items, ShareRequest* answered = nullptr) {
        auto session = ShareSession::make({scheduler, link, access, announcer, worker, tmp()}, std::move(items),
                                          answered ? *answered : request);
        sessions.push_back(session);
        // Keeps the sequence of distinct percentages, since one value may be signalled several
        // times. The raw pointer matters: a shared one held by the session's own connection would
        // keep the session alive for good.
        QObject::connect(session.get(), &ShareSession::changed, [this, raw = session.get()] {
            if (raw->sentPercent() && (percents.empty() || percents.back() != *raw->sentPercent())) {
                percents.push_back(*raw->sentPercent());
            }
        });
        return session;
    }

    // Lets the loading, which copies on a real worker thread, come back to the main thread.
    void waitForLoading(ShareSession& session) {
        // Any phase but Preparing ends the wait, a failure included, so callers check the phase
        // themselves. Virtual time stands still meanwhile, and no delay or deadline runs out.
        EXPECT_TRUE(tavrin::test::runEventLoopUntil([&] { return session.phase().kind != PhaseKind::Preparing; }));
    }

    QString tmp() const { return folder.file(QStringLiteral("tmp")); }
    // A folder that doesn't exist lists as empty too, so this holds whether the session removed
    // its folder or only the contents.
    QStringList staged() const { return QDir(tmp()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot); }
    static SharedItem file(const QString& path) { return {SharedItem::Kind::File, path, std::nullopt}; }

    tavrin::test::TestFolder folder;
    // Stands before the link, which is constructed from it; members are initialised in the order
    // of declaration.
    ManualScheduler scheduler;
    FakeLink link{scheduler};
    Access access;
    accessibility::Announcer announcer;
    SerialExecutor worker{"share-session-test"};
    RecordedRequest request;
    std::vector<int> percents;
    // Declared last and so destroyed first, while the fakes and the percentages that the signal
    // handler writes to still exist.
    std::vector<std::shared_ptr<ShareSession>> sessions;
};

TEST_F(Sessions, SendsTheBatchOnceLoadedAndConnectedThenConfirmsAndLeaves) {
    auto session = make({file(write(QStringLiteral("a.bin"), 1000)), file(write(QStringLiteral("b.bin"), 3000))});
    session->start();
    // A second start must change nothing: below there are still two sent files and one outcome.
    session->start();
    EXPECT_EQ(session->route().kind, RouteKind::Looking);
    EXPECT_TRUE(link.active);
    link.connectDesk(QStringLiteral("Studio Mac"));
    EXPECT_EQ(session->route(), (ShareSession::Route{RouteKind::Ready, QStringLiteral("Studio Mac")}));
    waitForLoading(*session);
    ASSERT_EQ(session->phase().kind, PhaseKind::Ready);
    EXPECT_EQ(session->files().size(), 2u);

    scheduler.advance(0.12 - 0.001);
    EXPECT_EQ(session->phase().kind, PhaseKind::Ready) << "the send waits its delay";
    scheduler.advance(0.001);
    EXPECT_EQ(session->phase().kind, PhaseKind::Sending);
    EXPECT_TRUE(session->sendingStartedAt().has_value());
    // Enough for both files to be confirmed, but shorter than the confirmation hold, so the
    // Confirmed phase can be seen before the session moves on.
    scheduler.advance(0.2);

    EXPECT_EQ(session->phase().kind, PhaseKind::Confirmed);
    EXPECT_EQ(session->sentCount(), 2);
    // Progress is weighted by bytes: the first file is 1000 of 4000, hence 25. The last step stops
    // at 99, and 100 comes only with the confirmation.
    EXPECT_EQ(percents, (std::vector<int>{0, 25, 99, 100}));
    ASSERT_EQ(link.sent.size(), 2u);
    EXPECT_FALSE(link.sent[0].final);
    EXPECT_TRUE(link.sent[1].final);
    EXPECT_EQ(link.sent[1].name, QStringLiteral("b.bin"));
    EXPECT_FALSE(link.active) << "stopped once confirmed";
    EXPECT_EQ(announcer.announcements(), QStringList{QStringLiteral("Received on Mac")});

    scheduler.advance(ShareSession::kConfirmationHold);
    EXPECT_EQ(session->phase().kind, PhaseKind::Leaving);
    // No sheet is here to animate the card away, so the test reports the end of the leaving
    // itself; that is what completes the request.
    session->finishLeaving();
    EXPECT_EQ(request.outcomes, QStringList{QStringLiteral("completed")});
    EXPECT_TRUE(tavrin::test::runEventLoopUntil([&] { return session->isSettled(); }));
    EXPECT_TRUE(staged().isEmpty());
}

// Both files weigh one byte, so the first makes 1 of 2, or 50 %. With a weight of zero it would
// not move the bar at all.
TEST_F(Sessions, AZeroByteFileCountsAsOneByteAndAnUnknownCountStillAdvances) {
    auto session = make({file(write(QStringLiteral("empty.txt"), 0)), file(write(QStringLiteral("c.bin"), 1))});
    session->start();
    waitForLoading(*session);
    link.connectDesk(QStringLiteral("Desk"));
    scheduler.advance(1);
    EXPECT_EQ(session->phase().kind, PhaseKind::Leaving);
    EXPECT_EQ(session->sentCount(), 2);
    EXPECT_TRUE(link.sent[0].allowEmpty);
    EXPECT_EQ(percents, (std::vector<int>{0, 50, 99, 100}));
}

// The refusal is known as soon as start returns, without waiting for any loading. A minute later
// the session still answers the request with a cancellation.
TEST_F(Sessions, WithoutPhotoAccessTheLinkNeverStarts) {
    access.allowed = false;
    auto session = make({file(write(QStringLiteral("a.bin"), 10))});
    session->start();
    EXPECT_EQ(session->phase(),
              (ShareSession::Phase{PhaseKind::Failed, QStringLiteral("Allow Photos access in Tavrin before sharing.")}));
    EXPECT_FALSE(link.active);
    scheduler.advance(60);
    session->cancel();
    EXPECT_EQ(request.outcomes, QStringList{QStringLiteral("cancelled")});
}

TEST_F(Sessions, WithoutAPairingTheRouteIsUnpairedAtOnceAndNoDeadlineRuns) {
    link.paired = false;
    auto session = make({file(write(QStringLiteral("a.bin"), 10))});
    session->start();
    EXPECT_EQ(session->route().kind, RouteKind::Unpaired);
    EXPECT_FALSE(link.active);
    // One second past the 12-second limit on looking for the desktop, which would otherwise turn
    // the route to Unavailable.
    scheduler.advance(12.0 + 1);
    EXPECT_EQ(session->route().kind, RouteKind::Unpaired);
    waitForLoading(*session);
    session->cancel();
}

TEST_F(Sessions, TheWaitForTheDeskEndsWithWhatToDo) {
    struct Case {
        bool issue;
        bool found;
        const char* text;
    };
    // The first case sets both flags and gets the network text, so a network issue takes
    // precedence over a desktop that was found.
    const Case cases[] = {
        {true, true, "Allow local network access for Tavrin in iPhone Settings, then share again."},
        {false, true, "Your Mac was found. Reopen Tavrin on your Mac, then tap Retry."},
        {false, false, "Open Tavrin on both devices. Once they’re connected, share again."},
    };
    for (const Case& c : cases) {
        RecordedRequest caseRequest;
        auto session = make({file(write(QStringLiteral("a.bin"), 10))}, &caseRequest);
        session->start();
        // Set after the start, so the text has to reflect what the link knows during the wait, not
        // what it knew when the wait began.
        link.issue = c.issue;
        link.found = c.found;
        scheduler.advance(12.0 - 0.001);
        EXPECT_EQ(session->route().kind, RouteKind::Looking);
        scheduler.advance(0.001);
        EXPECT_EQ(session->route(), (ShareSession::Route{RouteKind::Unavailable, QString::fromUtf8(c.text)}));
        EXPECT_FALSE(link.active);
        link.connectDesk(QStringLiteral("Late"));
        EXPECT_EQ(session->route().kind, RouteKind::Unavailable) << "only Retry leaves it";
        session->retry();
        EXPECT_EQ(session->route().kind, RouteKind::Looking);
        EXPECT_TRUE(link.active);
        link.connectDesk(QStringLiteral("Desk"));
        EXPECT_EQ(session->route().kind, RouteKind::Ready);
        session->cancel();
        EXPECT_TRUE(tavrin::test::runEventLoopUntil([&] { return session->isSettled(); }));
    }
}

// Two timers are at stake, and both must be dropped when the desktop goes: the scheduled send and
// the wait that began with the start.
TEST_F(Sessions, TheDeskLeavingBeforeTheSendCancelsItAndWaitsAfresh) {
    auto session = make({file(write(QStringLiteral("a.bin"), 10))});
    session->start();
    waitForLoading(*session);
    link.connectDesk(QStringLiteral("Desk"));
    scheduler.advance(0.12 / 2);
    link.dropDesk();
    EXPECT_EQ(session->route().kind, RouteKind::Looking);
    scheduler.advance(0.12);
    EXPECT_EQ(session->phase().kind, PhaseKind::Ready) << "the scheduled send was cancelled";
    // The desktop left at 0.06 s, and this brings the clock to 12.05 s. The first wait would have
    // ended at 12 s, so still looking proves that a new one began at the drop; it ends at 12.06 s.
    scheduler.advance(12.0 - 0.12 - 0.01);
    EXPECT_EQ(session->route().kind, RouteKind::Looking) << "a fresh wait";
    scheduler.advance(0.01);
    EXPECT_EQ(session->route().kind, RouteKind::Unavailable);
    session->cancel();
}

// The desktop is connected and the files are loaded, yet nothing may be sent to it one by one: the
// failure comes before the first file.
TEST_F(Sessions, ADeskWithoutBatchesFailsTheTransferAtOnce) {
    link.batches = false;
    auto session = make({file(write(QStringLiteral("a.bin"), 10))});
    session->start();
    link.connectDesk(QStringLiteral("Old desk"));
    waitForLoading(*session);
    scheduler.advance(1);
    EXPECT_EQ(session->phase().kind, PhaseKind::TransferFailed);
    EXPECT_EQ(session->sentCount(), 0);
    EXPECT_TRUE(link.sent.empty());
    EXPECT_FALSE(link.active);
    session->cancel();
    EXPECT_EQ(request.outcomes, QStringList{QStringLiteral("cancelled")});
}

TEST_F(Sessions, CancellingDuringTheTransferEndsTheBatchAndLeavesNothing) {
    auto session = make({file(write(QStringLiteral("a.bin"), 10)), file(write(QStringLiteral("b.bin"), 10))});
    session->start();
    link.connectDesk(QStringLiteral("Desk"));
    waitForLoading(*session);
    // Stops 0.06 s into the transfer, with the first file counted as sent and the second still
    // under way.
    scheduler.advance(0.12 + 0.06);
    ASSERT_EQ(session->phase().kind, PhaseKind::Sending);
    EXPECT_EQ(session->sentCount(), 1);
    session->cancel();
    scheduler.advance(1);
    EXPECT_EQ(session->phase().kind, PhaseKind::Sending) << "a finished session reports no failure";
    EXPECT_GE(link.aborts, 1);
    EXPECT_EQ(request.outcomes, QStringList{QStringLiteral("cancelled")});
    EXPECT_TRUE(tavrin::test::runEventLoopUntil([&] { return session->isSettled(); }));
    EXPECT_TRUE(staged().isEmpty());
}

// One second covers the send delay, the transfer and the hold, but nobody reports the end of the
// leaving. Closing then has to complete the share, since the desktop already has the files, and a
// second close adds no second outcome.
TEST_F(Sessions, ClosingAfterTheConfirmationCountsAsSuccess) {
    auto session = make({file(write(QStringLiteral("a.bin"), 10))});
    session->start();
    link.connectDesk(QStringLiteral("Desk"));
    waitForLoading(*session);
    scheduler.advance(1);
    ASSERT_EQ(session->phase().kind, PhaseKind::Leaving);
    session->cancel();
    session->cancel();
    EXPECT_EQ(request.outcomes, QStringList{QStringLiteral("completed")});
}

TEST_F(Sessions, ALoadingFailureIsShownWithItsText) {
    // Thirteen is the first count above the limit. The same path repeated will do, as the number
    // of items is what gets refused.
    auto session = make(std::vector<SharedItem>(13, file(write(QStringLiteral("a.bin"), 10))));
    session->start();
    waitForLoading(*session);
    EXPECT_EQ(session->phase(),
              (ShareSession::Phase{PhaseKind::Failed, QStringLiteral("Choose between 1 and 12 items to send.")}));
    EXPECT_FALSE(link.active);
    // A desktop that appears after the failure must not revive the share.
    link.connectDesk(QStringLiteral("Desk"));
    scheduler.advance(1);
    EXPECT_TRUE(link.sent.empty());
    session->cancel();
}

// The phase carries two texts here: the general reason, and a detail with the path of the refused
// item, so that the user can tell which one to leave out.
TEST_F(Sessions, ARefusedItemIsNamedUnderTheFailure) {
    const QString album = folder.file(QStringLiteral("album"));
    ASSERT_TRUE(QDir().mkpath(album));
    auto session = make({file(album)});
    session->start();
    waitForLoading(*session);
    EXPECT_EQ(session->phase(),
              (ShareSession::Phase{PhaseKind::Failed, QStringLiteral("Tavrin can share photos, files, text and web links."),
                                   QStringLiteral("“%1” is a folder; share the files in it instead").arg(album)}));
    session->cancel();
}

TEST_F(Sessions, LoadingThatOutlastsItsDeadlineFailsAndIsCleanedUp) {
    // Holds the worker, so the copy waits for the test.
    test::WorkerGate gate(worker);
    auto session = make({file(write(QStringLiteral("a.bin"), 10))});
    session->start();
    // This passes the 12-second wait for the desktop as well, but the loading failure is what the
    // phase must show.
    scheduler.advance(30.0);
    EXPECT_EQ(session->phase(),
              (ShareSession::Phase{PhaseKind::Failed, QStringLiteral("The shared items didn’t finish loading.")}));
    EXPECT_FALSE(link.active);
    session->cancel();
    EXPECT_FALSE(session->isSettled()) << "the copy is still winding down";
    // Only now can the copy end. The session settles after that, and whatever was staged must be
    // removed although the share failed long before.
    gate.open();
    EXPECT_TRUE(tavrin::test::runEventLoopUntil([&] { return session->isSettled(); }));
    EXPECT_TRUE(staged().isEmpty());
}

} // namespace
} // namespace tavrin::share
