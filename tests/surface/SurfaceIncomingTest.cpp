/*
 * Checks the light for items coming from the peer: what opens it, what holds it open and when it
 * closes. Arrivals, receptions, live preview releases and the peer's pull all feed one run, which
 * may also carry a receipt and a transfer clock. Tests change the fake link or call the model,
 * then advance virtual time to see the receipt or fade end. A change of the peer's pull is stored
 * in the link first and announced to the model afterwards.
 */
#include "SurfaceFixture.h"

#include <cmath>
#include <vector>

namespace tavrin::surface {
namespace {

using link::Destination;
using link::FileReception;

class SurfaceIncomingTest : public SurfaceFixture {
protected:
    // The lambdas have no context object, so Qt calls them directly during the emit and both lists
    // are up to date when a model call returns.
    SurfaceIncomingTest() {
        QObject::connect(&model, &SurfaceModel::incomingVisibilityChanged,
                         [this](bool visible) { visibility.push_back(visible); });
        QObject::connect(&model, &SurfaceModel::incomingTabRequested,
                         [this](Destination destination) { requested.push_back(destination); });
    }

    const IncomingSide& incoming() const { return model.incoming(); }
    // Needs a receipt to be showing. The value is infinite while its arrival has not landed.
    double holdUntil() const { return incoming().confirmation()->holdUntil.value(); }

    std::vector<bool> visibility;
    std::vector<Destination> requested;
};

TEST_F(SurfaceIncomingTest, AnArrivalHoldsItsReceiptOpenUntilItLandsAndTheRunEndsWithIt) {
    const double t0 = now();
    // The returned id is what later lands this arrival. The start of 1 s ago is moved up to t0,
    // for the receipt as for the transfer clock.
    const QUuid first = controls.beginArrival(t0 - 1);
    ASSERT_TRUE(incoming().confirmation());
    EXPECT_DOUBLE_EQ(incoming().confirmation()->startedAt, t0) << "a time in the past starts now";
    EXPECT_EQ(incoming().run()->direction, TavrinDirection::exit);
    EXPECT_NEAR(incoming().run()->pull.target, IncomingSide::kHeldPull, 1e-9);
    EXPECT_EQ(incoming().transferStartedAt(), t0);

    // Replaces the pending arrival, so from here on only the second id can land the receipt.
    const QUuid second = controls.beginArrival(t0 + 0.5);
    EXPECT_DOUBLE_EQ(incoming().confirmation()->startedAt, t0 + 0.5) << "a future time starts then";
    controls.landArrival(first, t0 + 1);
    EXPECT_TRUE(std::isinf(holdUntil())) << "the replaced id lands nothing";
    // Far longer than a receipt lasts once landed, so only the open hold can explain that it is
    // still there.
    scheduler.advance(30);
    ASSERT_TRUE(incoming().confirmation()) << "held open until it lands";

    // A landing in the future is kept as given: closing starts 0.3 s from now, and the two steps
    // below stop 1e-6 before and after its end.
    const double landing = now() + 0.3;
    controls.landArrival(second, landing);
    EXPECT_EQ(holdUntil(), landing);
    scheduler.advance(0.3 + IncomingSide::kReceiptClose - 1e-6);
    EXPECT_TRUE(incoming().confirmation());
    scheduler.advance(2e-6);
    EXPECT_FALSE(incoming().confirmation());
    EXPECT_FALSE(incoming().run()) << "the peer pulls nothing: the run ends with the receipt";
    EXPECT_FALSE(incoming().transferStartedAt());
    // One showing and one hiding: the second arrival, which replaced the first, announced nothing.
    EXPECT_EQ(visibility, (std::vector<bool>{true, false}));
}

TEST_F(SurfaceIncomingTest, AReceiptEndingWhileThePeerPullsAgainKeepsTheRunGoing) {
    controls.landArrival(controls.beginArrival(now()), now());
    // The change is deliberately not announced, so the model has to read the peer's pull itself
    // when the receipt ends.
    link.remotePull = 0.6; // the peer already pulls its next item
    // The arrival landed as it began, so the wait covers 0.2 s on top of the closing time.
    scheduler.advance(0.2 + IncomingSide::kReceiptClose);
    EXPECT_FALSE(incoming().confirmation());
    ASSERT_TRUE(incoming().run());
    EXPECT_NEAR(incoming().run()->pull.target, 0.6, 1e-9);
    EXPECT_TRUE(incoming().transferStartedAt());
}

TEST_F(SurfaceIncomingTest, APendingArrivalLandsWhenItsTabGoesOutOfView) {
    controls.beginArrival(now());
    scheduler.advance(2);
    // A hidden tab can no longer report a landing, so the model lands the arrival at once;
    // otherwise the receipt would stay open for good.
    model.setIncomingTabReady(false);
    EXPECT_EQ(holdUntil(), now());
    EXPECT_FALSE(incoming().pendingArrival());
    EXPECT_EQ(model.frameInputs().shown(), nullptr) << "an incoming run shows only while its tab does";
    // The receipt has been up for 2 s already, so closing takes kReceiptClose and no more.
    scheduler.advance(IncomingSide::kReceiptClose);
    EXPECT_FALSE(incoming().confirmation());
}

TEST_F(SurfaceIncomingTest, ANewReceptionStartsAfreshAndLateLandingsDoNothing) {
    model.receiving(Destination::Photos);
    const QUuid id = controls.beginArrival(now());
    // The destination is the same, but the receipt still showing makes this a new reception, which
    // drops receipt and run together.
    model.receiving(Destination::Photos);
    EXPECT_FALSE(incoming().confirmation()) << "a receipt was showing";
    EXPECT_FALSE(incoming().run());
    // The id belongs to the arrival just dropped and must not bring a receipt back.
    controls.landArrival(id, now());
    EXPECT_FALSE(incoming().confirmation());

    // Starts a run and the transfer clock without a receipt, the state that a repeated reception
    // for the same tab leaves alone.
    model.remotePreviewReleaseChanged(now());
    const auto started = incoming().transferStartedAt();
    ASSERT_TRUE(started);
    model.receiving(Destination::Photos);
    EXPECT_EQ(incoming().transferStartedAt(), started) << "same tab, nothing confirmed: nothing changes";
    EXPECT_TRUE(incoming().run());
    // Another destination resets the clock even though nothing was confirmed.
    model.receiving(Destination::Files);
    EXPECT_FALSE(incoming().transferStartedAt());
    EXPECT_EQ(incoming().destination(), Destination::Files);
    EXPECT_EQ(requested, (std::vector<Destination>{Destination::Photos, Destination::Photos, Destination::Photos,
                                                   Destination::Files}))
        << "the tab is asked for every time";
}

TEST_F(SurfaceIncomingTest, TheTransferClockStartsOnceAndAFailureClosesTheLightOnlyWhenNothingHoldsIt) {
    // Unlike a receipt's start, a release in the past is kept, so the clock already stands at 0.2
    // s.
    const double released = now() - 0.2;
    const int stops = haptics.stops;
    model.remotePreviewReleaseChanged(released);
    EXPECT_EQ(incoming().transferStartedAt(), released);
    EXPECT_NEAR(incoming().run()->pull.target, IncomingSide::kHeldPull, 1e-9);
    EXPECT_EQ(haptics.stops, stops + 1);

    model.receptionEvent(FileReception::started(now()));
    EXPECT_EQ(incoming().transferStartedAt(), released) << "the clock is not restarted";
    // The last argument marks the end of the batch; only the save that sets it counts as a
    // success.
    model.receptionEvent(FileReception::saved(QStringLiteral("a.jpg"), Destination::Photos, {}, {}, false));
    model.receptionEvent(FileReception::saved(QStringLiteral("b.jpg"), Destination::Photos, {}, {}, true));
    EXPECT_EQ(model.feedback().success.count(), 1) << "only the last item of the batch";

    link.remotePull = 0.5;
    model.remotePullChanged();
    // Ends the preview, but the peer's pull of 0.5 still holds the light.
    model.remotePreviewReleaseChanged(std::nullopt);
    EXPECT_FALSE(incoming().run()->isFading()) << "the peer let go but still pulls";
    // The failure stops the transfer clock at once, while the run goes on because of the pull.
    model.receptionEvent(FileReception::interrupted());
    EXPECT_FALSE(incoming().transferStartedAt());
    EXPECT_FALSE(incoming().run()->isFading());

    // The last hold goes, so the fade starts now and the run is removed when it has played out.
    link.remotePull.reset();
    model.remotePullChanged();
    EXPECT_TRUE(incoming().run()->isFading());
    scheduler.advance(Playback::kFadeDuration);
    EXPECT_FALSE(incoming().run());
}

// The incoming light closes once nothing holds it: no receipt, no pull of the peer, no released live
// preview and no file on its way, whichever of them ends last.
TEST_F(SurfaceIncomingTest, TheIncomingLightClosesOnceNothingHoldsItAnyMore) {
    const FileReception started = FileReception::started(std::nullopt);
    const FileReception saved = FileReception::saved(QStringLiteral("notes.txt"), Destination::Files, {}, {}, true);
    const FileReception savedEarlier =
        FileReception::saved(QStringLiteral("a.txt"), Destination::Files, {}, {}, false);
    // Each step stands for one event from the peer or the controls, so a case can put the same
    // events in a different order.
    enum class Step { start, saveOne, saveLast, pull, letGo, release, endPreview, arrive };
    struct Case {
        const char* what;
        std::vector<Step> steps;
        bool closes;
    };
    // The pairs differ in what ends last. A pull, then a started and saved file keeps the light,
    // and the same steps followed by letting go close it. In the last case the arrival's receipt
    // takes over the hold before the file is saved.
    const Case cases[] = {
        {"a file without a preview", {Step::start, Step::saveLast}, true},
        {"an earlier file of the batch", {Step::start, Step::saveOne}, false},
        {"saved while the peer pulls", {Step::pull, Step::start, Step::saveLast}, false},
        {"the peer lets go after", {Step::pull, Step::start, Step::saveLast, Step::letGo}, true},
        {"the preview ends while the peer pulls, then it lets go",
         {Step::pull, Step::release, Step::endPreview, Step::letGo}, true},
        {"the peer lets go while a file streams", {Step::pull, Step::start, Step::letGo}, false},
        {"its items land", {Step::start, Step::arrive, Step::saveLast}, false},
    };
    // All cases share one model, so the pull and preview of the case before are ended and a fade's
    // length passes before the steps run.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        model.receiving(Destination::Files); // a new reception starts afresh
        link.remotePull.reset();
        model.remotePullChanged();
        model.remotePreviewReleaseChanged(std::nullopt);
        scheduler.advance(Playback::kFadeDuration);
        for (const Step step : c.steps) {
            switch (step) {
            case Step::start:
                model.receptionEvent(started);
                break;
            case Step::saveOne:
                model.receptionEvent(savedEarlier);
                break;
            case Step::saveLast:
                model.receptionEvent(saved);
                break;
            case Step::pull:
                link.remotePull = 0.8;
                model.remotePullChanged();
                break;
            case Step::letGo:
                link.remotePull.reset();
                model.remotePullChanged();
                break;
            case Step::release:
                model.remotePreviewReleaseChanged(now());
                break;
            case Step::endPreview:
                model.remotePreviewReleaseChanged(std::nullopt);
                break;
            case Step::arrive:
                controls.beginArrival(now());
                break;
            }
        }
        // The steps take no time, so even a closing run is still there, fading.
        ASSERT_TRUE(incoming().run());
        EXPECT_EQ(incoming().run()->isFading(), c.closes);
        // The transfer clock stops exactly when the light closes.
        EXPECT_EQ(incoming().transferStartedAt().has_value(), !c.closes);
        // After a full fade the closed light has stopped animating, while a held one still moves.
        scheduler.advance(Playback::kFadeDuration);
        EXPECT_EQ(model.isAnimating(), !c.closes);
    }
}

} // namespace
} // namespace tavrin::surface
