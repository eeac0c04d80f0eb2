/*
 * Drives the clipboard light of a surface through its controls and its fake link, and checks the
 * run, receipt and burst that result. A run opens from a placeholder's pull or from a drag of the
 * link, follows later samples of the same card and direction, and ends with a fade or with its
 * receipt. Time moves only when a test advances the scheduler, so starts compare exactly and ends
 * can be bracketed to a microsecond.
 */
#include "SurfaceFixture.h"

namespace tavrin::surface {
namespace {

using link::ClipboardDirection;

class SurfaceClipboardTest : public SurfaceFixture {
protected:
    // The notification carries no value, so the link's flag has to be set before it. The base
    // fixture has already made the surface appear.
    SurfaceClipboardTest() {
        link.clipboardVisible = true;
        model.clipboardTabVisibleChanged();
    }

    // Leaves the release and confirmation times unset; a test that needs them fills them in on the
    // returned sample.
    static link::ClipboardDrag drag(const QUuid& id, double pull, ClipboardDirection direction = ClipboardDirection::ToMac) {
        link::ClipboardDrag value;
        value.id = id;
        value.direction = direction;
        value.pull = pull;
        return value;
    }
    // Dereferences the optional run, so a test may call it only while a run exists.
    const ClipboardPlayback& run() const { return *model.clipboard().playback(); }

    const QUuid cardA = QUuid::createUuid();
    const QUuid cardB = QUuid::createUuid();
};

TEST_F(SurfaceClipboardTest, TheRunOpensAtTheWideDeadBandAndFollowsOneCardInOneDirection) {
    // The wide band ends at 0.06 rounded to float, about 0.0599999987. 0.0599999 lies just below
    // it and 0.06 just above.
    controls.trackClipboardPlaceholder(0.0599999);
    EXPECT_FALSE(model.clipboard().playback());
    controls.trackClipboardPlaceholder(0.06);
    ASSERT_TRUE(model.clipboard().playback());
    EXPECT_FALSE(run().id) << "a placeholder has no card";

    link.drag = drag(cardA, 0.5);
    model.clipboardDragChanged();
    EXPECT_EQ(run().id, cardA) << "the published drag replaces the placeholder";
    const double opened = run().playback.startedAt;
    // Moves the clock so that a restarted run would show a different start time.
    scheduler.advance(0.1);
    controls.trackClipboardPlaceholder(0.9);
    EXPECT_NEAR(run().playback.pull.target, 0.5, 1e-9) << "the link's drag drives the run";

    model.clipboardMotion(drag(cardA, 0.7));
    EXPECT_EQ(run().playback.startedAt, opened);
    EXPECT_NEAR(run().playback.pull.target, 0.7, 1e-9);
    // Keeps the pull at 0.7, so the card's id alone causes the new run.
    model.clipboardMotion(drag(cardB, 0.7));
    EXPECT_EQ(run().id, cardB);
    EXPECT_EQ(run().playback.startedAt, now()) << "another card starts a new run";
    scheduler.advance(0.1);
    // Same card and same pull as before: only the direction differs, and ToPhone plays as an exit.
    model.clipboardMotion(drag(cardB, 0.7, ClipboardDirection::ToPhone));
    EXPECT_EQ(run().playback.direction, TavrinDirection::exit);
    EXPECT_EQ(run().playback.startedAt, now()) << "the other direction starts a new run";
}

TEST_F(SurfaceClipboardTest, AConfirmedCardPlaysItsReceiptToTheEndWhateverThePull) {
    link::ClipboardDrag sample = drag(cardA, 0.8);
    // The release lies 0.3 s back and is kept as it is, since the stream time is counted from it.
    // The confirmation lies 1 s back and is moved up to now.
    const double released = now() - 0.3;
    sample.releasedAt = released;
    sample.confirmationAt = now() - 1;
    const int stops = haptics.stops;
    model.clipboardMotion(sample);
    EXPECT_EQ(haptics.stops, stops + 1) << "a card let go follows no finger";
    const double confirmed = now();
    EXPECT_EQ(run().confirmation->startedAt, confirmed) << "a confirmation in the past starts now";
    EXPECT_FLOAT_EQ(model.frame(now()).effects.frame.confirmation.streamTime, 0.3F)
        << "the card's release is the transfer clock";

    // A second, later confirmation on the same run must not restart the receipt.
    scheduler.advance(0.5);
    sample.confirmationAt = now();
    model.clipboardMotion(sample);
    EXPECT_EQ(run().confirmation->startedAt, confirmed) << "a run gets its receipt once";
    // A pull of 0 would fade a run without a receipt; here the receipt keeps it going and the
    // release time stays.
    sample.pull = 0;
    model.clipboardMotion(sample);
    EXPECT_FALSE(run().playback.isFading());
    EXPECT_EQ(run().releasedAt, released);

    // The receipt ends 0.2 s plus kReceiptClose after it began, and 0.5 s of that has passed. This
    // step stops 1e-6 short of the end and the next one lands 1e-6 beyond it.
    scheduler.advance(0.2 + ClipboardSide::kReceiptClose - 0.5 - 1e-6);
    EXPECT_TRUE(model.clipboard().playback());
    scheduler.advance(2e-6);
    EXPECT_FALSE(model.clipboard().playback()) << "gone 1.6 s after the receipt began";
}

TEST_F(SurfaceClipboardTest, WithoutAReceiptTheRunForgetsItsReleaseAndFades) {
    link::ClipboardDrag sample = drag(cardA, 0.8);
    // Released but never confirmed, so nothing holds the run once the pull drops to 0.
    sample.releasedAt = now();
    model.clipboardMotion(sample);
    sample.pull = 0;
    model.clipboardMotion(sample);
    EXPECT_FALSE(run().releasedAt);
    EXPECT_EQ(run().playback.fade->duration, Playback::kFadeDuration);
    scheduler.advance(Playback::kFadeDuration);
    EXPECT_FALSE(model.clipboard().playback());
}

TEST_F(SurfaceClipboardTest, BurstsPlayOnlyWithMotionAndWhileTheTabShows) {
    // With reduced motion the release still stops the haptics, but no burst is made.
    model.setReduceMotion(true);
    const int stops = haptics.stops;
    controls.clipboardRelease(QPointF(200, 400));
    EXPECT_EQ(haptics.stops, stops + 1);
    EXPECT_FALSE(model.clipboard().burst());

    model.setReduceMotion(false);
    controls.trackClipboardPlaceholder(0.5);
    controls.clipboardRelease(QPointF(200, 400));
    ASSERT_TRUE(model.clipboard().burst());
    // Compares addresses: the frame inputs point at the clipboard's own burst and not at a copy.
    EXPECT_EQ(model.frameInputs().burst, &*model.clipboard().burst()) << "the clipboard run's flash";
    // Hiding the tab drops the burst and the run at once, with no fade, and later calls on the
    // controls start neither again.
    link.clipboardVisible = false;
    model.clipboardTabVisibleChanged();
    EXPECT_FALSE(model.clipboard().burst());
    EXPECT_FALSE(model.clipboard().playback());
    controls.clipboardRelease(QPointF(200, 400));
    controls.trackClipboardPlaceholder(0.5);
    EXPECT_FALSE(model.clipboard().burst());
    EXPECT_FALSE(model.clipboard().playback());
}

TEST_F(SurfaceClipboardTest, AnEngagedCardRemovesAFadingBottomLightButNotAPlayingRelease) {
    controls.trackBottom(0.5);
    // An empty pull without a release starts the bottom light's fade, which the engaged card then
    // cuts short.
    controls.trackBottom(std::nullopt);
    ASSERT_TRUE(model.bottom().run().playback->isFading());
    controls.trackClipboardPlaceholder(0.5);
    EXPECT_FALSE(model.bottom().run().playback);

    controls.trackBottom(0.9);
    // A release in progress survives both the empty pull and the card, so the bottom run and its
    // release are still there at the end.
    controls.releaseBottom(QPointF(200, 700), false, [](bool) {});
    controls.trackBottom(std::nullopt);
    controls.trackClipboardPlaceholder(0.6);
    EXPECT_TRUE(model.bottom().run().playback);
    EXPECT_TRUE(model.bottom().run().release);
}

TEST_F(SurfaceClipboardTest, TheRestingCardsFloatOnlyWhileTheSurfaceIsOnScreen) {
    // No run is open here, so the floating cards alone keep the surface animating.
    ASSERT_TRUE(model.frame(now()).artworkTime) << "the clipboard tab shows: its resting cards float";
    EXPECT_TRUE(model.isAnimating());

    model.setOnScreen(false); // under a full-window cover
    EXPECT_FALSE(model.frame(now()).artworkTime);
    EXPECT_FALSE(model.isAnimating()) << "nothing moves where nobody sees it";

    model.setOnScreen(true);
    // The artwork time is the frame's own time again, not one that resumes from where it was
    // hidden.
    EXPECT_EQ(model.frame(now()).artworkTime, now());
    EXPECT_TRUE(model.isAnimating());
}

} // namespace
} // namespace tavrin::surface
