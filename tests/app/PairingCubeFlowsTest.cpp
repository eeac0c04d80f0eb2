/*
 * Drives the cube that pairs a phone with a desktop or with another phone, from the drop through
 * the flight to the saved picture's landing in a tab. The fake desktop and the fake phone write
 * the commands they get into one list, so a single comparison checks the order across both. Saving
 * waits on virtual time, so tests change the state in the middle of a landing or advance the
 * scheduler to its end. The last fixture puts the same flows behind the root's own object, with a
 * real link on a network in memory.
 */
#include "CubeTestSupport.h"
#include "app/cube/PairingCubeFlows.h"
#include "app/cube/PhoneCubeFlow.h"
#include "app/cube/RootCube.h"
#include "app/models/RootSettings.h"
#include "app/models/Tabs.h"
#include "link/support/LinkHarness.h"
#include "link/support/MemoryNetwork.h"
#include "platform/settings/Defaults.h"

#include <QImage>

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace tavrin::app {
namespace {

using link::PhoneTrial;
using link::TavrinFilePreview;
using Calls = std::vector<std::string>;

// The default format has six significant digits, so a value such as 0.32 prints without rounding
// noise and can be compared as text.
std::string number(double value) { return QString::number(value).toStdString(); }

// Commands are logged and the queries are not, so the expected lists hold what the flows did and
// not how often they looked.
class FakeMac final : public CubeMacLink {
public:
    explicit FakeMac(Calls& calls) : calls_(calls) {}
    bool paired() const override { return isPaired; }
    // Returned by reference to the field the tests write to, so a change of the try-out is visible
    // to the flows at once.
    const std::optional<PhoneTrial>& phoneTrial() const override { return trial; }
    bool prepareTrial() override {
        // Logged before the result is known, so a refused step still appears in the list.
        calls_.push_back("mac prepare");
        return prepares;
    }
    void publishTrialMotion(double pull, double height, double fraction) override {
        calls_.push_back("mac motion " + number(pull) + " " + number(height) + " " + number(fraction));
    }
    bool sendTrial(double height) override {
        calls_.push_back("mac send " + number(height));
        return sends;
    }
    void cancelTrial() override { calls_.push_back("mac cancel"); }
    void updatePreview(std::optional<double> pull, double height, double fraction) override {
        // No pull is written as none, which tells the end of a preview from a pull of zero.
        calls_.push_back("mac preview " + (pull ? number(*pull) : std::string("none")) + " " + number(height) + " " +
                         number(fraction));
    }
    void recordTrialAsset(const QString& assetID, const QUuid& id) override {
        // Compares with the try-out that is present at the time of the call. A landing that
        // outlived its own try-out shows up as one for another, and a try-out must be set before
        // this runs.
        calls_.push_back("mac asset " + assetID.toStdString() + (id == trial->id ? " for the trial" : " for another"));
    }
    void finishTrial() override { calls_.push_back("mac finish"); }

    bool isPaired = false;
    bool prepares = true;
    bool sends = true;
    std::optional<PhoneTrial> trial;

private:
    Calls& calls_;
};

class FakePhone final : public CubePhonePairing {
public:
    explicit FakePhone(Calls& calls) : calls_(calls) {}
    bool paired() const override { return isPaired; }
    void preparePresentation() override { calls_.push_back("phone prepare"); }
    bool beginNearbyPairing(double height, const TavrinFilePreview::Pose&, double pull) override {
        calls_.push_back("phone begin " + number(height) + " " + number(pull));
        return begins;
    }
    bool completing() const override { return isCompleting; }
    std::optional<QByteArray> offeredID() const override { return offered; }
    void updateOutgoingPreview(double pull, std::optional<TavrinFilePreview::Pose> pose) override {
        // Of the pose just the height is logged, and none marks a pull that is sent without a
        // pose.
        calls_.push_back("phone preview " + number(pull) + (pose ? " " + number(pose->y) : std::string(" none")));
    }
    void dismissPresentation() override { calls_.push_back("phone dismiss"); }
    void clearVisibleOffer() override { calls_.push_back("phone clear visible"); }
    std::vector<pairing::Offer> offers() const override { return offerList; }
    std::optional<pairing::HeldPreview> incomingPreview() const override { return held; }
    std::optional<pairing::CubeReceipt> receivedCube() const override { return receipt; }
    std::optional<QString> issue() const override { return problem; }

    bool isPaired = false;
    bool isCompleting = false;
    bool begins = true;
    // The identifier of the offer that the parked source is filed under. Tests take it away to
    // check a drop that gets no identifier.
    std::optional<QByteArray> offered = QByteArray(32, 'k');
    std::vector<pairing::Offer> offerList;
    std::optional<pairing::HeldPreview> held;
    std::optional<pairing::CubeReceipt> receipt;
    std::optional<QString> problem;

private:
    Calls& calls_;
};

// The defaults describe a scene in which nothing is in the way, so a test changes the one thing it
// is about. The flows keep using this object, and assigning a fresh one to it puts it back without
// building new flows.
class FakeConditions final : public CubeFlowConditions {
public:
    photostore::AuthorizationStatus photoAuthorization() const override { return photos; }
    bool sceneActive() const override { return active; }
    bool sceneInBackground() const override { return background; }
    bool reduceMotion() const override { return reduced; }
    bool cameraPresented() const override { return camera; }
    bool cameraBusy() const override { return cameraRequest; }
    bool outgoingIdle() const override { return idle; }
    bool outgoingFailureShown() const override { return failure; }
    bool fileDragUsesFooter() const override { return footer; }

    photostore::AuthorizationStatus photos = AuthorizationStatus::Authorized;
    bool active = true;
    bool background = false;
    bool reduced = false;
    bool camera = false;
    bool cameraRequest = false;
    bool idle = true;
    bool failure = false;
    bool footer = false;
};

// Width and aspect are fixed, since the tests vary the height and how far the cube is across the
// edge.
TavrinFilePreview::Pose poseAt(double y, double fraction) {
    TavrinFilePreview::Pose pose;
    pose.y = y;
    pose.fraction = fraction;
    pose.width = 215;
    pose.aspect = 1;
    return pose;
}

// Each call makes a try-out with its own id. Calling it twice therefore gives two different
// try-outs, which the test of an overtaken landing relies on.
PhoneTrial trialAt(PhoneTrial::Stage stage) {
    PhoneTrial trial = PhoneTrial::freshCubePairing();
    trial.stage = stage;
    return trial;
}

// The key is one character repeated 32 times, so a test can name an offer by that character. The
// end of the offer is in Unix time, not in the scheduler's media time.
pairing::Offer offerOf(char key, double expiresAt) {
    pairing::Offer offer;
    offer.record.key = QByteArray(32, key);
    offer.expiresAt = expiresAt;
    return offer;
}

// Returns the path so that a member's initializer can write the picture and keep its place in one
// step.
QString writeArtwork(const QString& path) {
    QImage image(8, 7, QImage::Format_ARGB32);
    image.fill(Qt::blue);
    EXPECT_TRUE(image.save(path, "PNG"));
    return path;
}

class CubeFlowsTest : public ::testing::Test {
protected:

    // Runs a landing to its end on virtual time.
    void finish(Task<> task) {
        // The wrapper turns the end of a task without a result into a value that can be looked
        // for. The task is passed as a parameter and not captured, because a coroutine's
        // parameters live in its frame, while the captures would go with the temporary lambda.
        auto started = start([](Task<> inner) -> Task<bool> {
            co_await std::move(inner);
            co_return true;
        }(std::move(task)));
        // Well over the second that the fake import takes.
        scheduler.advance(5);
        ASSERT_TRUE(started.result->has_value()) << "the landing did not end";
    }

    test::TestFolder folder;
    // Written before the flows look at it.
    QString artwork = writeArtwork(folder.file(QStringLiteral("Tavrin Cube.png")));
    Defaults defaults{folder.file(QStringLiteral("defaults.ini"))};
    RootSettings settings{defaults};
    ManualScheduler scheduler;
    FakePhotos photos{scheduler};
    FakeFiles files{folder};
    // The saver shares the settings, the photos and the files with the fixture, so a test can
    // prepare what was saved before and read what is owed afterwards.
    PairingCubeSaver saver{{scheduler, settings, photos, files, [](const QString&, const QString&) {}}};
    Calls calls;
    FakeMac mac{calls};
    FakePhone phone{calls};
    FakeConditions conditions;
    Tabs tabs;
    std::vector<QString> spoken;
    // Built after the objects it is given, and destroyed before them.
    PairingCubeFlows flows{{scheduler, mac, phone, conditions, tabs, saver, artwork,
                            [this](const QString& text) { spoken.push_back(text); }}};
    // Works on the same flow state as the object above, so a step taken through one is seen by the
    // other.
    PhoneCubeFlow phoneFlow{flows, scheduler};
    const QRectF bounds{0, 0, 400, 800};
};

TEST_F(CubeFlowsTest, TheCubeScreenShowsWhilePhotosAreUsableAndALinkIsUnpaired) {
    const struct {
        const char* what;
        bool macPaired;
        bool phonePaired;
        photostore::AuthorizationStatus photos;
        bool phoneMode;
        bool shows;
    } cases[] = {
        {"both unpaired", false, false, AuthorizationStatus::Authorized, false, true},
        {"only the desktop paired", true, false, AuthorizationStatus::Limited, false, true},
        {"only the phone paired", false, true, AuthorizationStatus::Authorized, false, true},
        {"both paired", true, true, AuthorizationStatus::Authorized, false, false},
        {"no Photos access", false, false, AuthorizationStatus::Denied, false, false},
        {"the phone view is open", false, false, AuthorizationStatus::Authorized, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The screen shown by the row before would otherwise still be up and hide a row that fails
        // to show it.
        flows.state() = {};
        mac.isPaired = c.macPaired;
        phone.isPaired = c.phonePaired;
        conditions.photos = c.photos;
        if (c.phoneMode) {
            flows.state().phonePairingMode = PhonePairingMode::Receiving;
        }
        flows.presentPairingCube();
        EXPECT_EQ(flows.state().cubePresented, c.shows);
    }
}

TEST_F(CubeFlowsTest, ThePhoneSetupShowsTheCubeForAnotherPhoneOnly) {
    flows.presentPhonePairingSetup();
    ASSERT_TRUE(flows.state().cubePresented);
    EXPECT_TRUE(flows.cubeScreenTakes(PairingCubeSide::Phone));
    EXPECT_FALSE(flows.cubeScreenTakes(PairingCubeSide::Mac)) << "the desktop is not paired, but not asked for";

    // Opened as pairing setup for either peer, the next time, it takes the cube toward both.
    flows.closePairing();
    flows.presentPairingCube();
    EXPECT_TRUE(flows.cubeScreenTakes(PairingCubeSide::Mac));
    EXPECT_TRUE(flows.cubeScreenTakes(PairingCubeSide::Phone));

    // With a phone paired there is nothing to set up for a phone.
    flows.closePairing();
    phone.isPaired = true;
    flows.presentPhonePairingSetup();
    EXPECT_FALSE(flows.state().cubePresented);
}

TEST_F(CubeFlowsTest, ADropIsRefusedWithoutAnyChangeWhileSomethingElseHoldsTheScreen) {
    // Plain function pointers are enough because the setters capture nothing. Each row changes
    // either the conditions or the flow state, whichever holds the obstacle.
    const struct {
        const char* what;
        void (*set)(FakeConditions&, CubeFlowState&);
    } cases[] = {
        {"no Photos access", [](FakeConditions& c, CubeFlowState&) { c.photos = AuthorizationStatus::Restricted; }},
        {"phone view open", [](FakeConditions&, CubeFlowState& s) { s.phonePairingMode = PhonePairingMode::Sending; }},
        {"camera shown", [](FakeConditions& c, CubeFlowState&) { c.camera = true; }},
        {"a send waits", [](FakeConditions& c, CubeFlowState&) { c.idle = false; }},
    };
    for (const auto& c : cases) {
        for (const auto side : {PairingCubeSide::Mac, PairingCubeSide::Phone}) {
            SCOPED_TRACE(c.what);
            conditions = {};
            flows.state() = {};
            c.set(conditions, flows.state());
            // One row sets the mode itself, so the check is that the drop left it as it was, not
            // that it is empty.
            const auto before = flows.state().phonePairingMode;
            calls.clear();
            EXPECT_FALSE(flows.connectWithCube(side, poseAt(0.5, 0.3), 0.8, std::nullopt));
            EXPECT_TRUE(calls.empty());
            EXPECT_FALSE(flows.state().cubePresented);
            EXPECT_EQ(flows.state().phonePairingMode, before);
        }
    }
    conditions = {};
    flows.state() = {};
    mac.isPaired = true;
    phone.isPaired = true;
    // With nothing else in the way, each side refuses because its own peer is paired already.
    EXPECT_FALSE(flows.connectWithCube(PairingCubeSide::Mac, poseAt(0.5, 0.3), 0.8, std::nullopt));
    EXPECT_FALSE(flows.connectWithCube(PairingCubeSide::Phone, poseAt(0.5, 0.3), 0.8, std::nullopt));
    EXPECT_TRUE(calls.empty());
}

TEST_F(CubeFlowsTest, ADropOnTheDesktopSideHandsTheCubeOver) {
    // The cube is not across the edge at all, fraction 0, so no motion is published before the
    // send. The drop below at 0.6 has one between the preparation and the send.
    EXPECT_TRUE(flows.connectWithCube(PairingCubeSide::Mac, poseAt(0.25, 0), 0.9, std::nullopt));
    EXPECT_EQ(calls, (Calls{"mac prepare", "mac send 0.25"}));
    EXPECT_TRUE(flows.state().cubePresented);

    calls.clear();
    flows.state() = {};
    EXPECT_TRUE(flows.connectWithCube(PairingCubeSide::Mac, poseAt(0.4, 0.6), 0.9, std::nullopt));
    EXPECT_EQ(calls, (Calls{"mac prepare", "mac motion 0.32 0.4 0.6", "mac send 0.4"}));

    // The first turn fails at the preparation and must stop there, with one call. The second gets
    // as far as the send, two calls, and fails there. Neither leaves the cube screen open.
    for (const bool prepares : {false, true}) {
        calls.clear();
        flows.state() = {};
        mac.prepares = prepares;
        mac.sends = false;
        EXPECT_FALSE(flows.connectWithCube(PairingCubeSide::Mac, poseAt(0.4, 0), 0.9, std::nullopt));
        EXPECT_FALSE(flows.state().cubePresented);
        EXPECT_EQ(calls.size(), prepares ? 2u : 1u);
    }
}

TEST_F(CubeFlowsTest, ADropOnThePhoneSideEndsTheDesktopTryOutThenParksAnOffer) {
    // A try-out that is still under way on the desktop side. It has to be cancelled before the
    // phone's pairing is prepared, which the order of the calls checks.
    mac.trial = trialAt(PhoneTrial::Stage::Sending);
    flows.state().cubePresented = true;
    int finished = 0;
    PairingCubeDragSource source{[](QPointF, double, double) { return true; }, [&finished] { ++finished; }};
    EXPECT_TRUE(flows.connectWithCube(PairingCubeSide::Phone, poseAt(0.7, 0.2), 0.9, source));
    EXPECT_EQ(calls, (Calls{"mac cancel", "phone prepare", "phone begin 0.7 0.9"}));
    EXPECT_FALSE(flows.state().cubePresented);
    EXPECT_EQ(flows.state().phonePairingMode, PhonePairingMode::Sending);
    ASSERT_TRUE(flows.state().parkedSource);
    // The source is filed under the offer's identifier, so a cube that comes back later can be
    // matched to the tile it was lifted from.
    EXPECT_EQ(flows.state().parkedSource->id, *phone.offered);

    // No offer made or no identifier: no mode.
    for (const bool begins : {false, true}) {
        flows.state() = {};
        phone.begins = begins;
        phone.offered.reset();
        EXPECT_FALSE(flows.connectWithCube(PairingCubeSide::Phone, poseAt(0.7, 0.2), 0.9, source));
        EXPECT_FALSE(flows.state().phonePairingMode);
        EXPECT_FALSE(flows.state().parkedSource);
    }
    // Refused drops do not release the drag source. Nor does resetting the state, which discards
    // the source parked by the first drop: releasing it is a step of its own.
    EXPECT_EQ(finished, 0);
}

TEST_F(CubeFlowsTest, TheHeldCubeIsMirroredToTheDeviceOnItsSide) {
    // When a side holds the cube, the other side's preview is cleared before the new one is sent,
    // so the cube does not show on both. The desktop is cleared with no pull, height 0.5 and
    // fraction 0, while the phone still gets the pull but no pose.
    const struct {
        const char* what;
        std::optional<PairingCubeSide> side;
        bool pose;
        Calls calls;
    } cases[] = {
        {"over the desktop", PairingCubeSide::Mac, true, {"phone preview 0.6 none", "mac preview 0.6 0.3 0.5"}},
        {"over the phone", PairingCubeSide::Phone, true, {"mac preview none 0.5 0", "phone preview 0.6 0.3"}},
        {"nowhere", std::nullopt, true, {"mac preview none 0.5 0", "phone preview 0.6 none"}},
        {"the desktop without a pose", PairingCubeSide::Mac, false, {"mac preview none 0.5 0", "phone preview 0.6 none"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        calls.clear();
        flows.trackPairingCubePreview(c.side, 0.6, c.pose ? std::optional(poseAt(0.3, 0.5)) : std::nullopt);
        EXPECT_EQ(calls, c.calls);
    }
    // While a phone pairing completes, nothing streams to the phones.
    calls.clear();
    // The phone's line is gone from the list, but the desktop's preview is still cleared.
    phone.isCompleting = true;
    flows.trackPairingCubePreview(PairingCubeSide::Phone, 0.6, poseAt(0.3, 0.5));
    EXPECT_EQ(calls, (Calls{"mac preview none 0.5 0"}));
}

TEST_F(CubeFlowsTest, ClosingEndsThePhoneViewFirstThenTheCubeScreen) {
    flows.state().cubePresented = true;
    flows.state().phonePairingMode = PhonePairingMode::Sending;
    flows.closePairing();
    // The first close marks the phone view as closing and leaves its mode set, so the view can end
    // by itself. The cube screen under it and the try-out are not touched yet.
    EXPECT_TRUE(flows.state().phonePairingClosing);
    EXPECT_TRUE(flows.state().cubePresented);
    EXPECT_TRUE(calls.empty());

    // With the phone view already closing, this close reaches the cube screen and cancels the
    // try-out. The third finds nothing open and makes no call.
    flows.closePairing();
    EXPECT_FALSE(flows.state().cubePresented);
    EXPECT_EQ(calls, (Calls{"mac cancel"}));
    flows.closePairing();
    EXPECT_EQ(calls.size(), 1u);
}

TEST_F(CubeFlowsTest, OneFlightPerTryOutIntoTheTabThatCanHoldIt) {
    const auto trial = trialAt(PhoneTrial::Stage::Returned);
    conditions.photos = AuthorizationStatus::Limited;
    // A tab that cannot take the cube is selected, so that the change to Photos can be seen.
    tabs.setSelection(Section::Clipboard);
    flows.startMacFlight(trial, {30, 400}, 215, 6, bounds);
    ASSERT_TRUE(flows.state().incomingPairingCube);
    const auto flight = flows.state().incomingPairingCube->flight;
    // Half the width of 400, and 180 above the bottom of 800, which gives the point (200, 620).
    EXPECT_EQ(flight.parkingCenter, QPointF(200, 800 - 180));
    EXPECT_EQ(flight.releasedAt, scheduler.clock().mediaTime());
    EXPECT_EQ(tabs.selection(), Section::Photos);

    // The same try-out released again, from another place. The flight that is already on its way
    // stays exactly as it was.
    flows.startMacFlight(trial, {90, 100}, 215, 0, bounds);
    EXPECT_EQ(flows.state().incomingPairingCube->flight, flight);
}

TEST_F(CubeFlowsTest, AReturnedCubeLandsWhereItWasSavedAndFinishesTheTryOut) {
    // Reused picture: lands in Photos without revealing a new grid photo, at the return edge pose.
    settings.setPairingCubeAssetID(QStringLiteral("kept"));
    photos.visible.insert(QStringLiteral("kept"));
    auto trial = trialAt(PhoneTrial::Stage::Returned);
    // The heights and fractions of an edge pose travel as bytes, so 128 and 64 become 128 / 255,
    // about 0.502, and 64 / 255, about 0.251.
    trial.returnEdgePose = link::TrialEdgePose{128, 64};
    mac.trial = trial;
    flows.state().cubePresented = true;
    flows.startMacFlight(trial, {30, 400}, 215, 6, bounds);
    // Noted before the landing, since the arrival has to carry this id for the tab to take over
    // the same cube.
    const QUuid flightID = flows.state().incomingPairingCube->flight.id;
    finish(flows.landReturnedCube(trial, artwork, 1.2));

    EXPECT_EQ(calls, (Calls{"mac asset kept for the trial", "mac finish"}));
    ASSERT_EQ(tabs.photoArrivals().size(), 1u);
    const auto& arrival = tabs.photoArrivals().front();
    EXPECT_EQ(arrival.preview.id, flightID);
    EXPECT_DOUBLE_EQ(arrival.preview.pose.y, 128 / 255.0);
    EXPECT_DOUBLE_EQ(arrival.preview.pose.fraction, 64 / 255.0);
    EXPECT_DOUBLE_EQ(arrival.preview.pose.width, 215);
    EXPECT_DOUBLE_EQ(arrival.preview.pose.aspect, 1.2);
    EXPECT_EQ(arrival.assetID, QStringLiteral("kept"));
    // The picture was in the grid before, so no new one has to appear there.
    EXPECT_FALSE(arrival.revealsPhotoInGrid);
    EXPECT_EQ(arrival.localArtworkPath, artwork);
    EXPECT_EQ(arrival.edge, TavrinFilePreview::Edge::Left);
    EXPECT_EQ(spoken, (std::vector<QString>{QStringLiteral("Tavrin Cube saved to Photos")}));
    EXPECT_FALSE(flows.state().cubePresented);
    // The screen closes with an animation here. The test with reduced motion expects 0.
    EXPECT_DOUBLE_EQ(flows.state().cubeCloseDuration, 0.2);
    EXPECT_TRUE(flows.pairingCubeInArrivalQueue());

    // The tab lands it: the flying cube goes with its arrival.
    tabs.setVisibleSection(Section::Photos);
    EXPECT_TRUE(flows.galleryShowsIncomingPairingCube());
    // Called once while the arrival is queued and once after the tab has landed it. The flying
    // cube is removed when its own arrival has left the queue, not at the first call.
    flows.arrivalsChanged();
    tabs.photosLanded(1);
    flows.arrivalsChanged();
    EXPECT_FALSE(flows.state().incomingPairingCube);
}

TEST_F(CubeFlowsTest, TheLandingOfAnEarlierCubeLeavesTheFlightOfTheNextOneAlone) {
    settings.setPairingCubeAssetID(QStringLiteral("kept"));
    photos.visible.insert(QStringLiteral("kept"));
    const auto trial = trialAt(PhoneTrial::Stage::Returned);
    mac.trial = trial;
    flows.startMacFlight(trial, {30, 400}, 215, 0, bounds);
    finish(flows.landReturnedCube(trial, artwork, 1.2));
    flows.arrivalsChanged();
    ASSERT_TRUE(flows.pairingCubeInArrivalQueue());

    // The try-out falls back to ready while its cube still lands, which ends that flight; then a cube
    // from another phone flies in before the tab has landed the first one.
    mac.trial = trialAt(PhoneTrial::Stage::Ready);
    flows.trialStageChanged();
    ASSERT_FALSE(flows.state().incomingPairingCube);
    phoneFlow.incomingRelease(QByteArray(32, 'c'), {380, 300}, 215, 0, bounds);
    // This lands the first cube's arrival. The cube now in the air belongs to another flight, so
    // it has to stay.
    tabs.photosLanded(1);
    flows.arrivalsChanged();
    EXPECT_TRUE(flows.state().incomingPairingCube);
}

TEST_F(CubeFlowsTest, AReturnedCubeSavedAsAFileLandsInFilesWithoutAFlight) {
    conditions.photos = AuthorizationStatus::Limited;
    // The conditions are what the flows ask and the access is what the fake photo library answers,
    // so both are set to the same value.
    photos.access = AuthorizationStatus::Limited;
    // With limited access this picture is not among the visible ones, so it cannot be used again
    // and the cube is saved as a file.
    settings.setPairingCubeAssetID(QStringLiteral("outside the selection"));
    const auto trial = trialAt(PhoneTrial::Stage::Returned);
    mac.trial = trial;
    finish(flows.landReturnedCube(trial, artwork, 1.1));
    ASSERT_EQ(tabs.fileArrivals().size(), 1u);
    const auto& arrival = tabs.fileArrivals().front();
    // No flight was started, so the arrival falls back to the id of the try-out.
    EXPECT_EQ(arrival.preview.id, trial.id);
    // The try-out came without an edge pose, so the fraction is the default of 66 / 255, about
    // 0.259.
    EXPECT_DOUBLE_EQ(arrival.preview.pose.fraction, 66 / 255.0);
    EXPECT_EQ(arrival.filePath, files.published.front());
    EXPECT_TRUE(arrival.revealsPhotoInGrid);
    EXPECT_EQ(spoken, (std::vector<QString>{QStringLiteral("Tavrin Cube saved to Files")}));
    // A file has no asset to record, so the desktop hears just that the try-out is finished.
    EXPECT_EQ(calls, (Calls{"mac finish"}));
}

TEST_F(CubeFlowsTest, NothingLandsWhenTheTryOutMovedOnOrNothingWasSaved) {
    // Another try-out by the time the save ends: nothing lands and this call finishes nothing.
    const auto trial = trialAt(PhoneTrial::Stage::Returned);
    mac.trial = trial;
    flows.state().cubePresented = true;
    // Started by hand instead of through the fixture's helper, because the try-out has to change
    // while the save is still waiting.
    auto landing = start([](Task<> inner) -> Task<bool> {
        co_await std::move(inner);
        co_return true;
    }(flows.landReturnedCube(trial, artwork, 1.1)));
    mac.trial = trialAt(PhoneTrial::Stage::Ready);
    scheduler.advance(5);
    ASSERT_TRUE(landing.result->has_value());
    EXPECT_TRUE(tabs.photoArrivals().empty());
    EXPECT_TRUE(flows.state().cubePresented);
    // The picture is recorded under the id of the try-out that asked for it, which is no longer
    // the current one. There is no finish in the list, as that would end the new try-out.
    EXPECT_EQ(calls, (Calls{"mac asset asset-1 for another"}));

    // No artwork: the picture saved before is found and recorded, but nothing lands; the flight is
    // cleared and the try-out still finished.
    calls.clear();
    mac.trial = trial;
    flows.startMacFlight(trial, {30, 400}, 215, 0, bounds);
    // Reduced motion closes the cube screen at once, so the duration below is 0 and not 0.2.
    conditions.reduced = true;
    finish(flows.landReturnedCube(trial, std::nullopt, 1.1));
    EXPECT_FALSE(flows.state().incomingPairingCube);
    EXPECT_TRUE(tabs.photoArrivals().empty());
    EXPECT_EQ(calls, (Calls{"mac asset asset-1 for the trial", "mac finish"}));
    EXPECT_FALSE(flows.state().cubePresented);
    EXPECT_DOUBLE_EQ(flows.state().cubeCloseDuration, 0);
}

TEST_F(CubeFlowsTest, TheLinksEventsOweTheSaveAndEndADesktopFlight) {
    // A completed pairing owes the save only when it rode on the cube.
    settings.setPendingPairingCubeSave(false);
    auto trial = trialAt(PhoneTrial::Stage::Returned);
    trial.cubePairing = false;
    mac.trial = trial;
    flows.pairingCompleted();
    EXPECT_FALSE(settings.pendingPairingCubeSave());
    mac.trial->cubePairing = true;
    flows.pairingCompleted();
    EXPECT_TRUE(settings.pendingPairingCubeSave());

    // A try-out back at ready ends a desktop cube's flight, not another phone's.
    flows.startMacFlight(*mac.trial, {0, 300}, 215, 0, bounds);
    // This stage leaves the flight alone. It is the return to ready that ends it.
    mac.trial->stage = PhoneTrial::Stage::OnMac;
    flows.trialStageChanged();
    EXPECT_TRUE(flows.state().incomingPairingCube);
    mac.trial->stage = PhoneTrial::Stage::Ready;
    flows.trialStageChanged();
    EXPECT_FALSE(flows.state().incomingPairingCube);
    phoneFlow.incomingRelease(QByteArray(32, 'c'), {380, 300}, 215, 0, bounds);
    // The try-out is still at ready as before, but the cube now in the air came from a phone, so
    // the same event must not touch it.
    flows.trialStageChanged();
    EXPECT_TRUE(flows.state().incomingPairingCube);
}

TEST_F(CubeFlowsTest, AnIncomingPhoneCubeShowsOnlyWhileNothingElseHoldsTheScreen) {
    // The first offer ended a second ago and the second has 30 seconds left. The invitation must
    // skip the first one even though it stands at the front of the list.
    phone.offerList = {offerOf('a', scheduler.clock().unixTime() - 1), offerOf('b', scheduler.clock().unixTime() + 30)};
    EXPECT_EQ(phoneFlow.pendingPhoneInvitation(), QByteArray(32, 'b'));
    EXPECT_EQ(phoneFlow.automaticPhonePairingMode(), PhonePairingMode::Receiving);

    const struct {
        const char* what;
        void (*set)(FakeConditions&, FakeMac&, FakePhone&, Tabs&);
    } blocking[] = {
        {"no Photos access", [](FakeConditions& c, FakeMac&, FakePhone&, Tabs&) { c.photos = AuthorizationStatus::Denied; }},
        {"background", [](FakeConditions& c, FakeMac&, FakePhone&, Tabs&) { c.background = true; }},
        {"phone paired", [](FakeConditions&, FakeMac&, FakePhone& p, Tabs&) { p.isPaired = true; }},
        {"desktop try-out sending",
         [](FakeConditions&, FakeMac& m, FakePhone&, Tabs&) { m.trial = trialAt(PhoneTrial::Stage::Sending); }},
        {"camera", [](FakeConditions& c, FakeMac&, FakePhone&, Tabs&) { c.camera = true; }},
        {"camera request", [](FakeConditions& c, FakeMac&, FakePhone&, Tabs&) { c.cameraRequest = true; }},
        {"arrivals lock the tabs",
         [](FakeConditions&, FakeMac&, FakePhone&, Tabs& t) { t.receiveArrivals({link::PreviewArrival{}}, true); }},
        {"a send waits", [](FakeConditions& c, FakeMac&, FakePhone&, Tabs&) { c.idle = false; }},
        {"a send failure shows", [](FakeConditions& c, FakeMac&, FakePhone&, Tabs&) { c.failure = true; }},
        {"a drop is ready", [](FakeConditions&, FakeMac&, FakePhone&, Tabs& t) { t.setDropReady(false, true); }},
        {"a file drag on the footer", [](FakeConditions& c, FakeMac&, FakePhone&, Tabs&) { c.footer = true; }},
    };
    for (const auto& b : blocking) {
        SCOPED_TRACE(b.what);
        conditions = {};
        // A try-out at ready does not block, unlike one that is sending, so this also checks the
        // harmless stage.
        mac.trial = trialAt(PhoneTrial::Stage::Ready);
        phone.isPaired = false;
        tabs.clearArrivals();
        tabs.setDropReady(false, false);
        // Proves that the reset above leaves nothing in the way. The refusals that follow then
        // come from this row's obstacle alone.
        ASSERT_TRUE(phoneFlow.canPresentIncomingPhoneCube());
        b.set(conditions, mac, phone, tabs);
        EXPECT_FALSE(phoneFlow.canPresentIncomingPhoneCube());
        EXPECT_FALSE(phoneFlow.pendingPhoneInvitation());
        EXPECT_FALSE(phoneFlow.shownMode());
    }
    // An invitation needs the active scene; the held preview of a nearby phone does not.
    conditions = {};
    mac.trial.reset();
    tabs.clearArrivals();
    tabs.setDropReady(false, false);
    // The offer from the start of the test is still valid, so the inactive scene is what holds the
    // invitation back.
    conditions.active = false;
    EXPECT_FALSE(phoneFlow.automaticPhonePairingMode());
    // The preview counts although the scene is inactive, so the view shows without an invitation
    // being taken.
    phone.held = pairing::HeldPreview{QByteArray(32, 'h'), 0.4, {}, 0.2, {}, {}};
    EXPECT_EQ(phoneFlow.automaticPhonePairingMode(), PhonePairingMode::Receiving);
}

TEST_F(CubeFlowsTest, TheAutomaticViewShowsTheHeldCubeAndTheInvitationGivesTheGrip) {
    phone.offerList = {offerOf('b', scheduler.clock().unixTime() + 30)};
    phone.held = pairing::HeldPreview{QByteArray(32, 'h'), 0.4, {}, 0.2, {}, {}};
    mac.trial = trialAt(PhoneTrial::Stage::Ready);
    flows.state().cubePresented = true;
    EXPECT_EQ(phoneFlow.shownMode(), PhonePairingMode::Receiving);
    EXPECT_EQ(phoneFlow.heldPreview(), phone.held);
    // As long as the view shows by itself it displays the cube the other phone holds, and the user
    // cannot grip it yet. Taking the invitation turns both around.
    EXPECT_FALSE(phoneFlow.allowsIncomingGrip());

    phoneFlow.presentIncomingPhoneInvitation();
    // The desktop's try-out is cancelled first, and the cube screen goes with it, so the phone
    // view has the screen to itself.
    EXPECT_EQ(calls, (Calls{"mac cancel", "phone prepare"}));
    EXPECT_EQ(flows.state().phonePairingMode, PhonePairingMode::Receiving);
    EXPECT_FALSE(flows.state().cubePresented);
    EXPECT_TRUE(phoneFlow.allowsIncomingGrip());
    EXPECT_FALSE(phoneFlow.heldPreview());
}

// An offer that comes while the camera holds the screen waits; the view opens at the first look after
// the camera closes, once per time the invitation becomes pending. A receipt is taken once per id.
TEST_F(CubeFlowsTest, TheObservationsOpenAWaitingInvitationOnceAndTakeEachReceiptOnce) {
    phone.offerList = {offerOf('b', scheduler.clock().unixTime() + 30)};
    conditions.camera = true;
    phoneFlow.observe();
    EXPECT_FALSE(flows.state().phonePairingMode);
    conditions.camera = false;
    // The first look with the camera gone opens the view. The second must do nothing, or the list
    // below would hold the two calls twice.
    phoneFlow.observe();
    phoneFlow.observe();
    EXPECT_EQ(flows.state().phonePairingMode, PhonePairingMode::Receiving);
    EXPECT_EQ(calls, (Calls{"mac cancel", "phone prepare"}));
    // Dismissed with the offer still standing: it is pending again, so the view opens again.
    phoneFlow.dismissPhonePairing();
    phoneFlow.observe();
    EXPECT_EQ(flows.state().phonePairingMode, PhonePairingMode::Receiving);

    // Without an offer the looks below cannot open the view, and just the receipt is left to act
    // on.
    phone.offerList.clear();
    phone.receipt = pairing::CubeReceipt{QByteArray(32, 'c'), 0.5, false, std::nullopt, std::nullopt};
    // The looks come at 0, 0.5 and 1 second, so they fall both into the import and at its end. The
    // receipt stays published all that time and must still give one import.
    for (int look = 0; look < 3; ++look) {
        phoneFlow.observe();
        scheduler.advance(0.5);
    }
    scheduler.advance(5);
    EXPECT_EQ(photos.imports, 1);
    EXPECT_EQ(tabs.photoArrivals().size(), 1u);
    // Another id stands for another pairing, so the same receipt object is taken a second time.
    phone.receipt->id = QByteArray(32, 'd');
    phoneFlow.observe();
    scheduler.advance(5);
    // The first arrival has not been landed by a tab, so the second may wait in the queue. The sum
    // counts it in either place.
    EXPECT_EQ(tabs.photoArrivals().size() + tabs.queuedArrivals().size(), 2u) << "another pairing's cube";
}

// Photos withdrawn before a pairing completes, or while its cube is being saved: the cube is saved and
// lands once Photos can be used again, and a second withdrawal does not land it twice.
TEST_F(CubeFlowsTest, AReceivedCubeWaitsForPhotosAndLandsOnceTheyAreBack) {
    // Changes the access where the flows look and where the saver looks, then lets the flow
    // observe the change and gives a save the time to end. Setting just one of the two would
    // describe a state in which they disagree.
    const auto setPhotos = [this](AuthorizationStatus access) {
        conditions.photos = access;
        photos.access = access;
        if (!grantsAccess(access)) {
            saver.cancel(); // what the scene does when Photos go
        }
        phoneFlow.observe();
        scheduler.advance(5);
    };
    for (const bool duringSave : {false, true}) {
        SCOPED_TRACE(duringSave ? "withdrawn while saving" : "withdrawn before the receipt");
        tabs.clearArrivals();
        // Without the asset and the visible pictures the second turn has to import again, instead
        // of finding the first turn's picture and having nothing to wait for.
        settings.setPairingCubeAssetID({});
        photos.visible.clear();
        // Each turn has its own id, since a receipt with an id taken before would be ignored.
        phone.receipt = pairing::CubeReceipt{QByteArray(32, duringSave ? 'e' : 'f'), 0.5, false, std::nullopt,
                                             std::nullopt};
        if (!duringSave) {
            setPhotos(AuthorizationStatus::Denied);
        }
        phoneFlow.observe();
        // Half of the import's second. In the turn that withdraws Photos while saving, the access
        // goes away with the import half done.
        scheduler.advance(0.5); // the import runs for a second
        if (duringSave) {
            setPhotos(AuthorizationStatus::Denied);
        }
        EXPECT_TRUE(tabs.photoArrivals().empty());
        setPhotos(AuthorizationStatus::Authorized);
        EXPECT_FALSE(settings.pendingPairingCubeSave());
        EXPECT_EQ(tabs.photoArrivals().size(), 1u);
        // The receipt is still published when access goes and comes back once more, so what keeps
        // the count at one is that its landing is remembered.
        setPhotos(AuthorizationStatus::Denied);
        setPhotos(AuthorizationStatus::Authorized);
        EXPECT_EQ(tabs.photoArrivals().size() + tabs.queuedArrivals().size(), 1u) << "landed again";
    }
}

TEST_F(CubeFlowsTest, TheParkedTileIsReturnedOnlyForItsOwnCubeAndReleasedOnceWhenTheViewEnds) {
    int returns = 0;
    std::vector<std::string> order;
    // Counts its calls and reports success each time, so a refusal in this test comes from the
    // flow and not from the source.
    PairingCubeDragSource source{[&returns](QPointF, double, double) { return ++returns > 0; },
                                 [&] { order.push_back(flows.state().phonePairingMode ? "finish in mode" : "finish"); }};
    ASSERT_TRUE(flows.connectWithCube(PairingCubeSide::Phone, poseAt(0.5, 0.2), 0.8, source));
    // The id does not fit the parked offer, so the source is not even asked.
    EXPECT_FALSE(phoneFlow.outgoingReturn(QByteArray(32, 'x'), {0, 0}, 215, 0));
    EXPECT_EQ(returns, 0);
    EXPECT_TRUE(phoneFlow.outgoingReturn(*phone.offered, {0, 0}, 215, 0));
    EXPECT_EQ(returns, 1);
    // Giving the cube back does not release the source. It stays parked until the view ends.
    EXPECT_TRUE(flows.state().parkedSource);

    // After the close, the first dismissal releases the source and clears both the mode and the
    // closing mark. The second finds nothing parked, so the release happens once.
    flows.closePairing();
    phoneFlow.dismissPhonePairing();
    phoneFlow.dismissPhonePairing();
    EXPECT_EQ(order, (std::vector<std::string>{"finish"}));
    EXPECT_FALSE(flows.state().phonePairingMode);
    EXPECT_FALSE(flows.state().phonePairingClosing);
}

// A view that ends by itself after a failure keeps the failure on screen until it is answered; one
// that ends by itself short of a pairing, with a failure or after the user's own decline or withdrawal
// (no failure), gives back the cube screen it took. One that was closed says nothing and gives nothing.
TEST_F(CubeFlowsTest, APhoneViewThatEndsByItselfGivesTheCubeScreenBackAndKeepsItsFailure) {
    const QString failure = QStringLiteral("Couldn’t connect. Try again.");
    struct Case {
        const char* name;
        bool fromCubeScreen;
        bool fromTile;
        bool receiving;
        bool closed;
        std::optional<QString> issue;
        bool keepsFailure;
        bool cubeBack;
    };
    // The failure is kept unless the user closed the view. The cube screen returns when the view
    // took it over and ended without being closed, whether or not there was a failure. The rows
    // vary these inputs apart from each other to show that the two results are decided separately.
    const Case cases[] = {
        {"sent from the cube screen, failed", true, false, false, false, failure, true, true},
        {"received over the cube screen, failed", true, false, true, false, failure, true, true},
        {"received with no cube screen, failed", false, false, true, false, failure, true, false},
        {"lifted from a tile, failed", false, true, false, false, failure, true, false},
        {"closed by the user", true, false, false, true, failure, false, false},
        {"withdrawn by the user", true, false, false, false, std::nullopt, false, true},
        {"declined by the user", true, false, true, false, std::nullopt, false, true},
        {"declined with no cube screen", false, false, true, false, std::nullopt, false, false},
        {"withdrawn from a tile", false, true, false, false, std::nullopt, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        flows.state() = {};
        phone.problem.reset();
        int finished = 0;
        // Set before the view opens, because opening it is when the flow notes that it took the
        // cube screen.
        flows.state().cubePresented = c.fromCubeScreen;
        if (c.receiving) {
            phone.offerList = {offerOf('b', scheduler.clock().unixTime() + 30)};
            phoneFlow.presentIncomingPhoneInvitation();
        } else {
            std::optional<PairingCubeDragSource> source;
            if (c.fromTile) {
                source = PairingCubeDragSource{[](QPointF, double, double) { return true; }, [&finished] { ++finished; }};
            }
            ASSERT_TRUE(flows.connectWithCube(PairingCubeSide::Phone, poseAt(0.5, 0.2), 0.8, source));
        }
        // Either way of opening the phone view takes the cube screen down, so a screen seen at the
        // end was given back.
        ASSERT_FALSE(flows.state().cubePresented);
        if (c.closed) {
            flows.closePairing();
        }
        phone.problem = c.issue;
        phoneFlow.viewEnded();
        EXPECT_FALSE(flows.state().phonePairingMode);
        EXPECT_EQ(phoneFlow.phonePairingFailure(), c.keepsFailure ? c.issue : std::nullopt);
        EXPECT_EQ(flows.state().cubePresented, c.cubeBack);
        // A tile's source is released when the view ends, after a failure as well as after a
        // withdrawal.
        EXPECT_EQ(finished, c.fromTile ? 1 : 0);
        // A remaining offer could open the phone view in the next row, which may be about sending.
        phone.offerList.clear();
    }

    // The last row left no failure, so this dismissal has nothing to clear and must change
    // nothing.
    phoneFlow.dismissPhonePairingFailure();
    EXPECT_FALSE(phoneFlow.phonePairingFailure());
    flows.state().phonePairingFailure = failure;
    phoneFlow.dismissPhonePairingFailure();
    EXPECT_FALSE(phoneFlow.phonePairingFailure()) << "answered, it is gone";
}

// A view that ends with the phones paired ended in its pairing, whatever text the pairing model kept
// from the search around it (a moment the network waited, say): no alert follows the pairing, and the
// cube screen it took does not come back.
TEST_F(CubeFlowsTest, APhoneViewThatEndsPairedOwesNoFailure) {
    flows.state().cubePresented = true;
    ASSERT_TRUE(flows.connectWithCube(PairingCubeSide::Phone, poseAt(0.5, 0.2), 0.8, std::nullopt));
    // A text left over from the search, not from the exchange itself. The paired state set next
    // has to win over it.
    phone.problem = QStringLiteral("Check that Local Network access is enabled.");
    phone.isPaired = true;
    phoneFlow.viewEnded();
    EXPECT_FALSE(phoneFlow.phonePairingFailure());
    EXPECT_FALSE(flows.state().cubePresented);
}

// The cube screen a failed exchange gives back is the one it took: opened for another phone only (a
// stack sent toward a phone not paired yet), it comes back for another phone only.
TEST_F(CubeFlowsTest, AFailedExchangeGivesBackThePhoneSetupItTook) {
    // Opens the screen for a phone alone. This limit must survive the exchange, or the returned
    // screen would also take the cube toward the unpaired desktop.
    flows.presentPhonePairingSetup();
    ASSERT_TRUE(flows.connectWithCube(PairingCubeSide::Phone, poseAt(0.5, 0.2), 0.8, std::nullopt));
    phone.problem = QStringLiteral("Couldn’t connect. Try again.");
    phoneFlow.viewEnded();
    ASSERT_TRUE(flows.state().cubePresented);
    EXPECT_TRUE(flows.cubeScreenTakes(PairingCubeSide::Phone));
    EXPECT_FALSE(flows.cubeScreenTakes(PairingCubeSide::Mac));
}

TEST_F(CubeFlowsTest, APhoneCubeLandsOnTheReceivingPhoneOnly) {
    const QByteArray cube(32, 'c');
    settings.setPendingPairingCubeSave(false);
    // The third value of the receipt is true here. That ends the landing with no import and
    // nothing owed, while the same cube with false further down is saved.
    phoneFlow.landPhoneCube({cube, 0.5, true, std::nullopt, std::nullopt});
    scheduler.advance(5);
    EXPECT_EQ(photos.imports, 0);
    EXPECT_FALSE(settings.pendingPairingCubeSave());

    // Released at x 380 of 400, on the right side, and the arrival is expected to come in from the
    // right edge.
    phoneFlow.incomingRelease(cube, {380, 300}, 215, -4, bounds);
    ASSERT_TRUE(flows.state().incomingPairingCube);
    const QUuid flightID = flows.state().incomingPairingCube->flight.id;
    finish(phoneFlow.landPhoneCube({cube, 1.4, false, std::nullopt, std::nullopt}));
    EXPECT_EQ(photos.imports, 1);
    // The landing owes the save while it runs and settles it when the picture is in Photos.
    EXPECT_FALSE(settings.pendingPairingCubeSave());
    ASSERT_EQ(tabs.photoArrivals().size(), 1u);
    const auto& arrival = tabs.photoArrivals().front();
    EXPECT_EQ(arrival.preview.id, flightID);
    // The receipt's two optional values are empty, so the height of 1 and the fraction of 0.4 are
    // the flow's own defaults. The width of 215 is that of the release.
    EXPECT_DOUBLE_EQ(arrival.preview.pose.y, 1);
    EXPECT_DOUBLE_EQ(arrival.preview.pose.fraction, 0.4);
    EXPECT_DOUBLE_EQ(arrival.preview.pose.width, 215);
    EXPECT_EQ(arrival.edge, TavrinFilePreview::Edge::Right);
    EXPECT_TRUE(arrival.revealsPhotoInGrid);
}

TEST_F(CubeFlowsTest, AnUnsavedPhoneCubeEndsItsFlight) {
    const QByteArray cube(32, 'c');
    conditions.reduced = true;
    phoneFlow.incomingRelease(cube, {380, 300}, 215, -4, bounds);
    // An id that does not belong to the cube in the air gives no position.
    EXPECT_FALSE(phoneFlow.abortPhoneCubeFlight(QByteArray(32, 'o')));
    // The conditions still report access, so the landing starts and the save itself fails. The
    // flight is ended, but the save stays owed for a later try.
    photos.access = AuthorizationStatus::Denied; // the save gives nothing
    finish(phoneFlow.landPhoneCube({cube, 0.5, false, std::nullopt, std::nullopt}));
    EXPECT_FALSE(flows.state().incomingPairingCube);
    EXPECT_TRUE(tabs.photoArrivals().empty());
    EXPECT_TRUE(settings.pendingPairingCubeSave());

    // Without Photos access a published receipt is not taken at all: nothing is owed.
    settings.setPendingPairingCubeSave(false);
    // Now the flows themselves see that Photos are denied, so the receipt is turned away before
    // the save is noted as owed.
    conditions.photos = AuthorizationStatus::Denied;
    finish(phoneFlow.receiveCube(pairing::CubeReceipt{cube, 0.5, false, std::nullopt, std::nullopt}));
    EXPECT_FALSE(settings.pendingPairingCubeSave());

    phoneFlow.incomingRelease(cube, {380, 300}, 215, -4, bounds);
    // Ending the flight returns where the cube is at this moment, so that whoever takes it over
    // can go on from there.
    const auto position = phoneFlow.abortPhoneCubeFlight(cube);
    ASSERT_TRUE(position);
    EXPECT_EQ(position->center, QPointF(200, 620)); // parked at once with reduced motion, at 52 % width
    // 215 * 0.52 = 111.8, the width at the parking spot.
    EXPECT_DOUBLE_EQ(position->width, 215 * 0.52);
    EXPECT_FALSE(flows.state().incomingPairingCube);
}

// The root's cube over a real desktop link on an in-memory network, with fakes for the rest.
class RootCubeTest : public ::testing::Test {
protected:
    test::TestFolder folder;
    ManualScheduler scheduler;
    link::test::MemoryNetwork network{scheduler};
    link::test::Device device{scheduler, network, QStringLiteral("Ana’s phone")};
    // Made by the device and not yet paired, which is why the first test can open the cube screen.
    const std::unique_ptr<link::TavrinLink> link = device.makeLink(link::Role::Phone);
    RootSettings settings{device.defaults()};
    FakePhotos photos{scheduler};
    FakeFiles files{folder};
    Calls calls;
    FakePhone phone{calls};
    FakeConditions conditions;
    Tabs tabs;
    // Held by a pointer so that a test can destroy it while a save is still running. As the last
    // member it also goes before the objects it refers to.
    std::unique_ptr<RootCube> cube = std::make_unique<RootCube>(
        RootCube::Environment{scheduler, settings, *link, phone, conditions, tabs, photos, files, {}, {}});
};

TEST_F(RootCubeTest, TheSceneResumesAnOwedSaveAndCancelsARunningOne) {
    // The unpaired desktop link lets the cube screen show.
    cube->flows().presentPairingCube();
    EXPECT_TRUE(cube->flows().state().cubePresented);

    // The application's own artwork is what gets saved.
    settings.setPendingPairingCubeSave(true);
    cube->resumePendingSave();
    scheduler.advance(5);
    EXPECT_EQ(photos.imports, 1);
    EXPECT_EQ(settings.pairingCubeAssetID(), QStringLiteral("asset-1"));
    EXPECT_FALSE(settings.pendingPairingCubeSave());

    // With no visible picture the one just saved cannot be used again, so the save has to import
    // and there is time to cancel it.
    photos.visible.clear();
    settings.setPendingPairingCubeSave(true);
    cube->resumePendingSave();
    scheduler.advance(0.5);
    EXPECT_TRUE(cube->saver().saving());
    // Cancelling stops the running save but does not settle it. The save is still owed, so a later
    // resume can do it.
    cube->cancelSave();
    scheduler.advance(5);
    EXPECT_FALSE(cube->saver().saving());
    EXPECT_TRUE(settings.pendingPairingCubeSave());
}

// The root's cube goes away with its window's root while a received cube's landing and an owed save
// wait for the import: both end quietly, landing nothing.
TEST_F(RootCubeTest, LandingsStillSavingWhenTheRootCubeGoesEndQuietly) {
    phone.receipt = pairing::CubeReceipt{QByteArray(32, 'c'), 0.5, false, std::nullopt, std::nullopt};
    // Starts the landing of the received cube. The resume on the next line asks for the same
    // picture, and both wait for one import.
    cube->phone().observe();
    cube->resumePendingSave();
    scheduler.advance(0.5);
    ASSERT_TRUE(cube->saver().saving());
    // Destroyed with the import half done. The scheduler outlives it, so the time that passes next
    // wakes whatever still waits, which then must not touch the tabs or the settings through the
    // destroyed object.
    cube.reset();
    scheduler.advance(5);
    EXPECT_EQ(photos.imports, 1);
    EXPECT_TRUE(tabs.photoArrivals().empty());
    // The picture was not recorded as saved, so the save is still owed after the object is gone.
    EXPECT_TRUE(settings.pendingPairingCubeSave());
}

} // namespace
} // namespace tavrin::app
