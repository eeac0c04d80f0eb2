/*
 * Checks the surface model as a whole: which of its light sources a frame shows, how global points
 * become local ones, and what happens to sends and releases when the surface goes away. Pulls
 * enter through the controls, the link or the queue, each source keeps its own run, and the frame
 * picks one of them. Several tests build a second surface on its own link, so that it can sit on
 * the other edge or be destroyed in the middle of a send. Scheduler and queue are shared and
 * outlive those surfaces.
 */
#include "SurfaceFixture.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace tavrin::surface {
namespace {

using SurfaceModelTest = SurfaceFixture;

// Names the source whose run a frame shows. The order here is not the precedence: a held preview
// wins over an outgoing drag, and the clipboard wins over a try-out.
enum class Shown { none, bottom, outgoing, incoming, heldPreview, trial, clipboard };

TEST_F(SurfaceModelTest, OneFramePerTickShowsTheBottomFirstThenTheSideSourcesInOrder) {
    struct Case {
        const char* name;
        bool outgoing, bottom, incoming, heldPreview, trial, clipboard;
        bool incomingTabHidden;
        Shown shown;
        bool trialMode;
    };
    // The flags follow the order of the fields, with outgoing before bottom. Trial mode is
    // expected only where the try-out is the run shown; an outgoing drag beside it turns the mode
    // off.
    const Case cases[] = {
        {"nothing", false, false, false, false, false, false, false, Shown::none, false},
        {"bottom over a side drag", true, true, false, false, false, false, false, Shown::bottom, false},
        {"outgoing before incoming", true, false, true, false, false, false, false, Shown::outgoing, false},
        {"incoming alone", false, false, true, false, false, false, false, Shown::incoming, false},
        {"incoming with its tab hidden", false, false, true, false, false, false, true, Shown::none, false},
        {"held preview first", true, false, false, true, false, false, false, Shown::heldPreview, false},
        {"no held preview during a try-out", true, false, false, true, true, false, false, Shown::outgoing, false},
        {"try-out alone", false, false, false, false, true, false, false, Shown::trial, true},
        {"clipboard before the try-out", false, false, false, false, true, true, false, Shown::clipboard, false},
        {"no clipboard beside an outgoing run", true, false, false, false, false, true, false, Shown::outgoing, false},
        {"no clipboard beside an incoming run", false, false, true, false, false, true, false, Shown::incoming, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A link and surface for each case, so no run carries over. The link is declared first and
        // therefore outlives the surface that refers to it.
        FakeSurfaceLink caseLink;
        // Set before the surface is built, so no visibility change has to be announced.
        caseLink.clipboardVisible = c.clipboard;
        SurfaceModel surface{{scheduler, caseLink, *queue, queueLink, sink, haptics, false, 14}};
        surface.setGeometry(frame, frame.size());
        surface.appear();
        TavrinControls table = surface.controls();
        if (c.outgoing) {
            // A pull of 0.5 is at x = 100 + 14 + 0.5 × 204 = 216.
            table.track(xFor(0.5));
        }
        if (c.bottom) {
            table.trackBottom(0.5);
        }
        if (c.incoming) {
            caseLink.remotePull = 0.5;
            surface.remotePullChanged();
        }
        if (c.incomingTabHidden) {
            // Hidden after the run has opened: the run continues, but the frame may no longer show
            // it.
            surface.setIncomingTabReady(false);
        }
        if (c.heldPreview) {
            surface.setHeldPreviewPull(0.5);
        }
        if (c.trial) {
            table.trackInvitation(0.5, false);
        }
        if (c.clipboard) {
            // Comes last, so the clipboard meets the outgoing, incoming or try-out run that is
            // already open.
            table.trackClipboardPlaceholder(0.5);
        }

        const FrameInputs in = surface.frameInputs();
        const Playback* shown = in.shown();
        // Most sources pull by the same 0.5, so their values could not tell them apart. The
        // address does: the frame inputs point into the model, and the reference parameter avoids
        // a copy, which would have another address.
        const auto is = [shown](const std::optional<Playback>& run) { return run && shown == &*run; };
        Shown actual = Shown::none;
        if (is(surface.bottom().run().playback)) {
            actual = Shown::bottom;
        } else if (is(surface.side().playback())) {
            actual = Shown::outgoing;
        } else if (is(surface.incoming().run())) {
            actual = Shown::incoming;
        } else if (is(surface.heldPreview())) {
            actual = Shown::heldPreview;
        } else if (is(surface.trial().run())) {
            actual = Shown::trial;
        } else if (surface.clipboard().playback() && shown == &surface.clipboard().playback()->playback) {
            // The clipboard's playback sits inside a larger run, so it is compared separately.
            actual = Shown::clipboard;
        } else {
            // Fails if the frame shows a run that belongs to none of the sources above.
            EXPECT_EQ(shown, nullptr);
        }
        EXPECT_EQ(actual, c.shown);
        EXPECT_EQ(in.trialMode, c.trialMode);

        const SurfaceFrame drawn = surface.frame(now());
        const bool bottomFrame = c.shown == Shown::bottom;
        // The frame carries its bottom share as exactly 1 or 0, and the two lights split on it: a
        // bottom frame goes to the bottom light and leaves the edge light idle.
        EXPECT_EQ(drawn.effects.frame.bottom, bottomFrame ? 1.0F : 0.0F);
        EXPECT_EQ(drawn.bottomLight.bottom, bottomFrame ? 1.0F : 0.0F) << "the bottom light draws idle otherwise";
        EXPECT_EQ(drawn.effects.lightFrame().bottom, 0.0F) << "the edge light never draws a bottom frame";
        EXPECT_EQ(surface.isAnimating(), c.shown != Shown::none);
        scheduler.advance(Playback::kFadeDuration);
    }
}

TEST_F(SurfaceModelTest, WithTheTabNotReadyTheBottomTargetIsIgnored) {
    model.setTabReady(false);
    controls.trackBottom(0.9);
    EXPECT_FALSE(model.bottom().run().playback);
    EXPECT_FALSE(model.frame(now()).effects.bottomUsesFooter);

    model.setTabReady(true);
    // The pull is sent again because the one made while the tab was not ready was dropped, not
    // stored.
    controls.trackBottom(0.9);
    EXPECT_TRUE(model.frame(now()).effects.bottomUsesFooter);
    model.setTabReady(false);
    EXPECT_FALSE(model.bottom().run().playback) << "the tab going away clears the bottom";
}

TEST_F(SurfaceModelTest, TheHeaderFractionIsWhereTheHeaderEndsOnTheSurface) {
    struct Case {
        std::optional<double> headerBottom;
        bool tabReady;
        float fraction;
    };
    // The surface starts at y = 50 and is 800 high, so a header ending at 450 gives (450 − 50) /
    // 800 = 0.5. 20 lies above the surface and 900 below it, which clamp to 0 and 1. No header, or
    // a tab that is not ready, gives 0.
    const Case cases[] = {
        {std::nullopt, true, 0}, {20, true, 0}, {450, true, 0.5F}, {900, true, 1}, {450, false, 0},
    };
    for (const Case& c : cases) {
        // The trace shows −1 for a case without a header.
        SCOPED_TRACE(c.headerBottom ? *c.headerBottom : -1);
        model.setTabReady(c.tabReady);
        model.setHeaderBottom(c.headerBottom);
        EXPECT_FLOAT_EQ(model.headerFraction(), c.fraction);
        EXPECT_FLOAT_EQ(model.frame(now()).effects.frame.headerLightFraction, c.fraction);
    }
}

TEST_F(SurfaceModelTest, ControlsTakeGlobalPointsAndMeasureFromTheirEdge) {
    // The boundary is at 165, between the two points tried next.
    EXPECT_DOUBLE_EQ(controls.sideDropBoundaryX, 100 + 14 + 0.25 * 204);
    EXPECT_FALSE(controls.isOutsideFileDropZone(160));
    EXPECT_TRUE(controls.isOutsideFileDropZone(170));
    EXPECT_NEAR(controls.track(xFor(0.5)), 0.5, 1e-9);

    // 130 − 100 is 30 from the left edge, and 350 − 50 is 300 down from the surface's top.
    controls.beginSending(QPointF(130, 350));
    EXPECT_EQ(model.side().burst()->origin, QPointF(30, 300)) << "(edge distance, local y)";

    link.clipboardVisible = true;
    controls.clipboardRelease(QPointF(150, 700));
    EXPECT_EQ(model.clipboard().burst()->origin, QPointF(50, 650));

    // The release follows an engaged pull, as at the end of a real drag. Its point becomes (300 −
    // 100, 800 − 50).
    controls.trackBottom(0.9);
    controls.releaseBottom(QPointF(300, 800), true, [](bool) {});
    EXPECT_EQ(model.bottom().embers()->origin, QPointF(200, 750));

    FakeSurfaceLink rightLink;
    // On the right edge distances run leftwards from x = 500, so the boundary is at 435. The point
    // 470 is 30 from the edge, which is 16 into the ramp of 204.
    SurfaceModel right{{scheduler, rightLink, *queue, queueLink, sink, haptics, true, 14}};
    right.setGeometry(frame, frame.size());
    TavrinControls rightControls = right.controls();
    EXPECT_DOUBLE_EQ(rightControls.sideDropBoundaryX, 500 - (14 + 0.25 * 204));
    EXPECT_NEAR(rightControls.track(470), 1 - (30 - 14) / 204.0, 1e-9);
    rightControls.beginSending(QPointF(480, 350));
    EXPECT_EQ(right.side().burst()->origin, QPointF(20, 300));
    // Both sends were begun by hand without a job in the queue, so they are also finished by hand.
    controls.finish(false, std::nullopt);
    rightControls.finish(false, std::nullopt);
}

TEST_F(SurfaceModelTest, AQueuedSendOnThisLinkHoldsTheEdgeUntilItIsGone) {
    // The job's own callbacks do not reach the model, so the edge can only have opened because the
    // model follows the queue.
    enqueueQuietJob();
    ASSERT_TRUE(model.side().playback()) << "the queue's new job opened the edge";
    EXPECT_NEAR(model.side().playback()->pull.target, SideSend::kHeldPull, 1e-9);

    queue->cancel(queueLink, false);
    // Lets work that is already due run without moving the clock, so the fade is seen at its very
    // start.
    scheduler.advance(0);
    EXPECT_TRUE(model.side().playback()->isFading());
    scheduler.advance(Playback::kFadeDuration);
    EXPECT_FALSE(model.side().playback()) << "removed when its fade ended";
}

TEST_F(SurfaceModelTest, AQueuedSendOutlivingItsSurfaceEndsWithoutIt) {
    FakeSurfaceLink otherLink;
    // Held by pointer so that the test can destroy it while the queue still has its job.
    auto surface = std::make_unique<SurfaceModel>(
        SurfaceModel::Parts{scheduler, otherLink, *queue, queueLink, sink, haptics, false, 14});
    outgoing::OutgoingSend send;
    send.link = &queueLink;
    // The job keeps these controls beyond the surface's life, so calling them afterwards must do
    // nothing.
    send.tavrin = surface->controls().sendControls();
    send.revealTiles = [](const std::set<QUuid>&) {};
    send.send = [this](outgoing::OutgoingSend::Acknowledge, CancellationToken token) -> Task<std::optional<double>> {
        co_await sleepFor(scheduler, 1, token);
        co_return std::nullopt;
    };
    bool completed = false;
    // A null exception pointer means success, so the flag stays false if the send failed.
    send.completion = [&completed](std::exception_ptr error) { completed = !error; };
    ASSERT_TRUE(queue->enqueue(std::move(send)));
    // No time has passed since the send was queued, so the surface is gone before its one second
    // is over.
    surface.reset();
    scheduler.advance(1);
    EXPECT_TRUE(completed) << "the send began and finished with its surface gone";
}

TEST_F(SurfaceModelTest, ASurfaceGoingAwayWithdrawsWhatItShowedItsLink) {
    struct Case {
        const char* name;
        bool sending; // else a drag whose pull reached the peer
        std::vector<std::string> lastCalls;
    };
    // Only the last two calls are compared. The light is withdrawn in both cases, but the end of
    // preparing is reported only for a send.
    const Case cases[] = {
        {"mid-send: no longer preparing, the peer's light closes", true, {"prepared", "pull none"}},
        {"mid-drag: the peer's light closes", false, {"pull 0.500000", "pull none"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSurfaceLink otherLink;
        auto surface = std::make_unique<SurfaceModel>(
            SurfaceModel::Parts{scheduler, otherLink, *queue, queueLink, sink, haptics, false, 14});
        surface->setGeometry(frame, frame.size());
        TavrinControls table = surface->controls();
        if (c.sending) {
            enqueueJob(table.sendControls());
            // A fatal assertion inside the helper returns only from the helper, so the test has to
            // stop itself.
            ASSERT_FALSE(HasFatalFailure());
            // Half of the one-second send, so the surface is destroyed while it is still running.
            scheduler.advance(0.5);
            ASSERT_EQ(otherLink.calls.back(), "pull 0.840000") << "the send began";
        } else {
            table.track(xFor(0.5));
        }
        surface.reset();
        // Guards the step back of two from the end of the list below.
        ASSERT_GE(otherLink.calls.size(), 2u);
        EXPECT_EQ(std::vector<std::string>(otherLink.calls.end() - 2, otherLink.calls.end()), c.lastCalls);
        const std::size_t calls = otherLink.calls.size();
        // Goes past the end of the send, whose callbacks still fire but must no longer reach the
        // link.
        scheduler.advance(1);
        EXPECT_EQ(otherLink.calls.size(), calls) << "the finished send touches nothing of the gone surface";
    }
}

TEST_F(SurfaceModelTest, ABurnReleaseStillPlayingWhenItsSurfaceGoesAwayHearsFalse) {
    FakeSurfaceLink otherLink;
    auto surface = std::make_unique<SurfaceModel>(
        SurfaceModel::Parts{scheduler, otherLink, *queue, queueLink, sink, haptics, false, 14});
    surface->setGeometry(frame, frame.size());
    TavrinControls table = surface->controls();
    std::vector<bool> answers;
    table.trackBottom(0.9);
    // The callback reports whether the release played to its end, and the list records how often
    // it is called.
    table.releaseBottom(QPointF(300, 700), true, [&answers](bool played) { answers.push_back(played); });
    // Long enough to be inside the release but not to finish it, so no answer has come yet.
    scheduler.advance(0.1);
    ASSERT_TRUE(answers.empty());
    // The answer is given during destruction, before any more time passes, so nobody is left
    // waiting for it.
    surface.reset();
    EXPECT_EQ(answers, std::vector<bool>{false});
    // Passes the moment at which the release would have ended, to show that no second answer
    // follows.
    scheduler.advance(BottomDrop::kFileRelease);
    EXPECT_EQ(answers, std::vector<bool>{false}) << "answered once";
}

} // namespace
} // namespace tavrin::surface
