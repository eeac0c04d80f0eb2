/*
 * Checks what the share sheet shows and does at each stage of a real session, over a scripted link
 * and virtual time. The sheet reads the session's phase and route and turns them into titles,
 * progress, an accessory, particle motion and the leaving card, while its cancel and retry act on
 * the session. Files load on a real worker thread, so a test first waits on the event loop and
 * then advances the scheduler, which also drives the frames. The link, the access and the request
 * are shared by the shares of one test, so a test that makes several has to reset them in between.
 */
#include "share/ui/ShareSheet.h"

#include "ShareFakes.h"
#include "platform/accessibility/Announcer.h"
#include "surface/RecordingFeedbackSink.h"
#include "support/MediaFixtures.h"
#include "support/TestFolder.h"

#include <gtest/gtest.h>

namespace tavrin::share {
namespace {

using Phase = ShareSheet::Phase;
using Accessory = ShareSheet::Accessory;
using PhaseKind = ShareSession::Phase::Kind;

// One share shown in its sheet, over a scripted desktop and virtual time.
class Sheets : public ::testing::Test {
protected:
    void TearDown() override {
        // The sheet goes first, since it was built on the session. Due callbacks are run inside
        // the wait because nothing else moves the scheduler here, and settling may depend on them.
        for (auto& made : made_) {
            made.sheet.reset();
            made.session->cancel();
            EXPECT_TRUE(tavrin::test::runEventLoopUntil([&] {
                scheduler.runDue();
                return made.session->isSettled();
            }));
        }
    }

    // A session of three files (a photo first) and its sheet; `start` starts it.
    ShareSheet& make(bool start = true) {
        std::vector<SharedItem> items;
        // The photo is 4:3, which the size test relies on.
        items.push_back({SharedItem::Kind::File,
                         folder.write(QStringLiteral("beach.jpg"), photostore::test::image("JPEG", QSize(960, 720))), std::nullopt});
        for (const char* name : {"a.bin", "b.bin"}) {
            items.push_back(
                {SharedItem::Kind::File, folder.write(QString::fromLatin1(name), QByteArray(1000, 'x')), std::nullopt});
        }
        Made made;
        made.session = ShareSession::make({scheduler, link, access, announcer, worker, folder.file(QStringLiteral("tmp"))},
                                          std::move(items), request);
        made.sheet = std::make_unique<ShareSheet>(made.session,
                                                  ShareSheet::Services{frames, scheduler.clock(), feedback, environment});
        // The sheet lives on the heap, so a reference returned earlier stays valid when the vector
        // grows and moves its entries.
        made_.push_back(std::move(made));
        if (start) {
            made_.back().session->start();
        }
        return *made_.back().sheet;
    }
    // The session made last; earlier ones stay alive until TearDown.
    ShareSession& session() { return *made_.back().session; }

    // Waits for the preview as well as the phase, as the two may arrive apart. A share that never
    // gets a preview would not satisfy this, so it suits only shares that load.
    void waitForLoading() {
        EXPECT_TRUE(tavrin::test::runEventLoopUntil(
            [&] { return session().phase().kind != PhaseKind::Preparing && session().preview(); }));
    }
    // Drives the share of the last sheet into `phase`.
    void reach(Phase phase) {
        // Access must be refused before the start. It stays refused afterwards, so a caller that
        // goes on to another share has to allow it again.
        if (phase == Phase::Failed) {
            access.allowed = false;
            make();
            return;
        }
        make();
        if (phase == Phase::Preparing) {
            return;
        }
        waitForLoading();
        if (phase == Phase::Ready) {
            return;
        }
        // A confirmation that takes 60 s keeps the share in Sending. With 0.05 s each, three files
        // need 0.15 s, which fits in the 0.26 s that follow the send delay.
        link.confirmDelay = phase == Phase::Sending ? 60 : 0.05;
        link.connectDesk(QStringLiteral("Studio desk"));
        // With the short delay the first file is confirmed by now and the others are not, so
        // dropping the desktop next interrupts a transfer that is under way.
        scheduler.advance(ShareSession::kSendDelay + 0.06);
        if (phase == Phase::TransferFailed) {
            link.dropDesk();
        }
        // 0.2 s brings the confirmation but not the end of its hold; Leaving needs the hold on
        // top.
        scheduler.advance(phase == Phase::Leaving ? 0.2 + ShareSession::kConfirmationHold : 0.2);
    }

    // The session is declared first, so that an entry destroys its sheet before letting go of the
    // session.
    struct Made {
        std::shared_ptr<ShareSession> session;
        std::unique_ptr<ShareSheet> sheet;
    };

    tavrin::test::TestFolder folder;
    // Must precede the frame clock and the link, which are constructed from it.
    ManualScheduler scheduler;
    animation::FrameClock frames{scheduler};
    test::FakeLink link{scheduler};
    test::Access access;
    accessibility::Announcer announcer;
    SerialExecutor worker{"share-sheet-test"};
    surface::RecordingFeedbackSink feedback;
    ui::Environment environment;
    test::RecordedRequest request;
    std::vector<Made> made_;
};

// What counts is whether the desktop confirmed, not whether a button is shown: Confirmed and
// Leaving have no button, yet closing the window there completes the share.
TEST_F(Sheets, CloseCompletesTheShareOnceTheDesktopConfirmedAndCancelsItBefore) {
    const struct {
        Phase phase;
        const char* button;
        const char* outcome;
    } cases[] = {
        {Phase::Preparing, "Cancel", "cancelled"},     {Phase::Ready, "Cancel", "cancelled"},
        {Phase::Sending, "Cancel", "cancelled"},       {Phase::Confirmed, "", "completed"},
        {Phase::Leaving, "", "completed"},             {Phase::TransferFailed, "Close", "cancelled"},
        {Phase::Failed, "Close", "cancelled"},
    };
    for (const auto& c : cases) {
        request.outcomes.clear();
        reach(c.phase);
        ShareSheet& sheet = *made_.back().sheet;
        ASSERT_EQ(sheet.phase(), c.phase);
        EXPECT_EQ(sheet.cancelTitle(), QString::fromLatin1(c.button)) << int(c.phase);
        // Closing the window does what the button does; twice is once.
        sheet.cancel();
        sheet.cancel();
        EXPECT_EQ(request.outcomes, QStringList{QString::fromLatin1(c.outcome)}) << int(c.phase);
        // Undoes what reach may have left behind, so that the next round starts with access and
        // without a desktop.
        access.allowed = true;
        link.dropDesk();
    }
}

TEST_F(Sheets, RetryLooksForTheDesktopAgainOnlyOnceTheWaitFailed) {
    ShareSheet& sheet = make();
    waitForLoading();
    EXPECT_EQ(sheet.accessory(), Accessory::Looking);
    // Counting activations shows that a retry during the search does not even restart the link,
    // which the unchanged accessory alone would not reveal.
    const int activations = link.activations;
    sheet.retry();
    EXPECT_EQ(link.activations, activations) << "nothing to retry while looking";

    link.found = true;
    scheduler.advance(ShareSession::kConnectionLimit);
    EXPECT_EQ(sheet.accessory(), Accessory::Retry);
    EXPECT_EQ(sheet.recipientTitle(), QStringLiteral("Mac unavailable"));
    EXPECT_EQ(sheet.recipientDetail(), QStringLiteral("Your Mac was found. Reopen Tavrin on your Mac, then tap Retry."));

    sheet.retry();
    EXPECT_TRUE(link.active);
    EXPECT_EQ(sheet.accessory(), Accessory::Looking);
    link.connectDesk(QStringLiteral("Studio desk"));
    scheduler.advance(1);
    EXPECT_EQ(link.sent.size(), 3u);
    EXPECT_EQ(sheet.accessory(), Accessory::Check);
    // The haptic belongs to the whole share: three files were sent and a wait failed before, and
    // still there is one entry.
    EXPECT_EQ(feedback.played, std::vector<std::string>{"success"}) << "one success haptic";
}

TEST_F(Sheets, TheRecipientRowSaysWhereTheShareStands) {
    ShareSheet& sheet = make();
    EXPECT_EQ(sheet.recipientTitle(), QStringLiteral("Paired Mac"));
    EXPECT_EQ(sheet.recipientDetail(), QStringLiteral("Looking on the local network…"));
    waitForLoading();
    // Half of the first file is handed over and its confirmation stays out for a minute, which
    // holds the progress strictly between 0 and 1.
    link.confirmDelay = 60;
    link.handedOverFraction = 0.5;
    link.connectDesk(QStringLiteral("Studio desk"));
    // Once connected, the desktop's own name becomes the title, and the words that stood there
    // move down to the detail.
    EXPECT_EQ(sheet.recipientDetail(), QStringLiteral("Paired Mac"));
    EXPECT_EQ(sheet.accessory(), Accessory::None);
    scheduler.advance(ShareSession::kSendDelay);
    ASSERT_EQ(sheet.phase(), Phase::Sending);
    EXPECT_TRUE(sheet.showsProgress());
    EXPECT_EQ(sheet.recipientTitle(), QStringLiteral("Studio desk"));
    EXPECT_EQ(sheet.progressLabel(), QStringLiteral("Sending item 1 of 3"));
    EXPECT_GT(sheet.progress(), 0);
    EXPECT_LT(sheet.progress(), 1);
    EXPECT_EQ(sheet.countText(), QStringLiteral("3 shared items"));
    EXPECT_EQ(sheet.fileKind(), ShareSheet::FileKind::Image);

    // The photo arrives, then the desktop goes: one of three.
    scheduler.advance(60);
    EXPECT_EQ(session().sentCount(), 1);
    link.dropDesk();
    // Just longer than the 60-second confirmation delay, so that the file under way cannot remain
    // pending.
    scheduler.advance(61);
    ASSERT_EQ(sheet.phase(), Phase::TransferFailed);
    EXPECT_FALSE(sheet.showsProgress());
    EXPECT_EQ(sheet.recipientDetail(), QStringLiteral("Transfer not confirmed"));
    EXPECT_EQ(sheet.transferFailure(),
              QStringLiteral("The Mac confirmed 1 of 3 items. Check your Mac before sharing again."));
    EXPECT_TRUE(feedback.played.empty());
}

TEST_F(Sheets, AFailureShowsItsTextAndNoFooterAndANoneConfirmedTransferSaysCheckTheDesktop) {
    reach(Phase::Failed);
    ShareSheet& failed = *made_.back().sheet;
    EXPECT_EQ(failed.failure(), QStringLiteral("Allow Photos access in Tavrin before sharing."));
    EXPECT_FALSE(failed.showsFooter());

    access.allowed = true;
    // A desktop without batches fails the transfer before any file is confirmed. The text then
    // gives no count, unlike the one for a partly confirmed share.
    link.batches = false;
    reach(Phase::TransferFailed);
    EXPECT_EQ(made_.back().sheet->transferFailure(), QStringLiteral("Check your Mac before sharing these items again."));
}

// The motion is a function of time: an anchor, an initial speed and a target speed. Its anchor
// must equal the session's own start of sending, so that the speed can be computed for any moment
// instead of being accumulated frame by frame.
TEST_F(Sheets, TheParticlesRaceFromTheSendsStartAndRestAfterAFailure) {
    ShareSheet& sheet = make();
    waitForLoading();
    EXPECT_EQ(sheet.particleMotion().targetSpeed, ShareParticleMotion::kRestSpeed);
    link.confirmDelay = 60;
    link.connectDesk(QStringLiteral("Studio desk"));
    scheduler.advance(ShareSession::kSendDelay);
    ASSERT_TRUE(session().sendingStartedAt());
    EXPECT_EQ(sheet.particleMotion().anchor, *session().sendingStartedAt());
    EXPECT_EQ(sheet.particleMotion().targetSpeed, ShareParticleMotion::kActiveSpeed);
    EXPECT_NEAR(sheet.particleMotion().sample(*session().sendingStartedAt() + 0.25).speed, 0.231, 1e-12);
    scheduler.advance(0.25);
    // Sampled at the sheet's time and not at the start plus 0.25 s, because the latest frame may
    // lie a little before the scheduler's present.
    EXPECT_EQ(sheet.particleSpeed(), sheet.particleMotion().sample(sheet.time()).speed) << "drawn at the frame's time";
    EXPECT_GT(sheet.particleSpeed(), 0.2);

    link.dropDesk();
    scheduler.advance(60);
    ASSERT_EQ(sheet.phase(), Phase::TransferFailed);
    EXPECT_EQ(sheet.particleMotion().targetSpeed, ShareParticleMotion::kRestSpeed);
    EXPECT_EQ(sheet.particleMotion().initialSpeed, ShareParticleMotion::kActiveSpeed) << "ramps down from where it was";

    // Switched on while the sheet is showing, it has to take effect at once: no time is advanced
    // before the checks.
    environment.setReduceMotion(true);
    EXPECT_EQ(sheet.particleDistance(), 0);
    EXPECT_EQ(sheet.particleSpeed(), ShareParticleMotion::kRestSpeed);
    EXPECT_EQ(sheet.cardAngle(), 0);
}

TEST_F(Sheets, TheCardLeavesBeforeTheShareCompletes) {
    for (const bool reduced : {false, true}) {
        environment.setReduceMotion(reduced);
        request.outcomes.clear();
        link.confirmDelay = 0.05;
        make();
        waitForLoading();
        link.connectDesk(QStringLiteral("Studio desk"));
        ShareSheet& sheet = *made_.back().sheet;
        // Steps of 5 ms, for two seconds at most, stop right at the beginning of the leaving. A
        // longer step could overshoot, and the halfway check below would no longer be near the
        // middle.
        for (int step = 0; step < 400 && sheet.phase() != Phase::Leaving; ++step) {
            scheduler.advance(0.005);
        }
        ASSERT_EQ(sheet.phase(), Phase::Leaving);
        const double duration = reduced ? ShareSheet::kReducedLeavingDuration : ShareSheet::kLeavingDuration;
        scheduler.advance(duration / 2);
        EXPECT_GT(sheet.leaving(), 0);
        EXPECT_LT(sheet.leaving(), 0.5) << "eased in";
        EXPECT_TRUE(request.outcomes.isEmpty());
        // The extra 30 Hz interval leaves room for a frame at or after the end of the animation.
        // The outcome then arrives without any further call from the test.
        scheduler.advance(duration / 2 + animation::FrameClock::kThirtyHertz);
        EXPECT_EQ(sheet.leaving(), 1);
        EXPECT_EQ(request.outcomes, QStringList{QStringLiteral("completed")}) << reduced;
        link.dropDesk();
    }
}

// The first check has to come before the wait, while there is no preview and the page's
// proportions apply. Afterwards the 4:3 photo sets them: 180 wide gives 135 high. The longer side
// stops at 184 on a large stage and at 1 on an empty one, so the size never becomes zero.
TEST_F(Sheets, ThePicturesSizeFollowsTheStage) {
    ShareSheet& sheet = make();
    EXPECT_EQ(sheet.mediaSize(QSizeF(380, 300)), QSizeF(0.63 * 180, 0.8 * 180)) << "a page until the picture comes";
    waitForLoading();
    EXPECT_EQ(sheet.mediaSize(QSizeF(380, 300)), QSizeF(180, 135));
    EXPECT_EQ(sheet.mediaSize(QSizeF(800, 800)), QSizeF(184, 138));
    EXPECT_EQ(sheet.mediaSize(QSizeF(0, 0)), QSizeF(1, 0.75));
    EXPECT_EQ(sheet.cardWidth(QSizeF(380, 300)), 0.78 * 380);
    // 0.78 of 800 would be 624, so the upper limit of 300 applies.
    EXPECT_EQ(sheet.cardWidth(QSizeF(800, 300)), 300);
    EXPECT_EQ(sheet.cornerRadius(QSizeF(100, 80)), 0.24 * 80);
    // The radius follows the shorter side, 80 in the check above. Here 0.24 of 184 would be about
    // 44, so it is held at 26.
    EXPECT_EQ(sheet.cornerRadius(QSizeF(184, 184)), 26);
}

} // namespace
} // namespace tavrin::share
