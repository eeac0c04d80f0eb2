/*
 * Runs a phone link and a desk link against each other and follows a cube from one to the other
 * and back. Calls on one side reach the other only when the shared scheduler advances, so each
 * test acts, advances simulated time and then looks at both ends. Besides the full trip, the tests
 * cover what is saved in the phone's defaults, how often drag samples leave, and when a
 * reconnection repeats an offer. The trial stage decides what a call may do, so the order of the
 * calls matters.
 */
#include "link/cube/CubeTrial.h"

#include "link/protocol/FileMessage.h"
#include "support/LinkHarness.h"
#include "support/PairedLinks.h"

#include <gtest/gtest.h>

namespace tavrin::link::test {
namespace {

// A paired phone and desk, connected on the in-memory network, trying out the cube over their link.
class LinkTrial : public PairedLinks {
protected:
    // Starting the links here means they are set up before each test body runs.
    LinkTrial() { startLinks(); }

    // The peer is the service name derived from the test code, which ties the trial to this
    // pairing. Each call draws a new id, so trials from separate calls can be told apart.
    PhoneTrial readyTrial() const {
        PhoneTrial trial;
        trial.peer = PairingKey::fromSaved(kTestCode)->serviceName();
        trial.id = QUuid::createUuid();
        return trial;
    }
};

TEST_F(LinkTrial, TheCubeGoesToTheDeskAndComesBackAsAFinishedTrial) {
    ASSERT_EQ(phoneLink->status(), Status::Connected);
    ASSERT_EQ(deskLink->status(), Status::Connected);
    auto& trial = phoneLink->trial();
    trial.updatePhoneTrial(readyTrial());
    // Copied now, because finishing clears the trial it is read from.
    const QUuid id = trial.phoneTrial()->id;

    ASSERT_TRUE(trial.sendPhoneTrial(0.5));
    EXPECT_FALSE(trial.sendPhoneTrial(0.5)) << "the cube is already on its way";
    EXPECT_EQ(trial.phoneTrial()->stage, PhoneTrial::Stage::Sending);
    // The height goes in as a fraction and is kept as a whole number: 0.5 becomes 128 here, and
    // 0.25 becomes 64 on the way back.
    EXPECT_EQ(trial.phoneTrial()->launchHeight, 128);
    // The saved copy must already match the trial in memory, stage and height included, while the
    // offer is still under way.
    const auto pending = phone.defaults().data(QStringLiteral("pendingTrialState"));
    ASSERT_TRUE(pending);
    EXPECT_EQ(decodePhoneTrial(*pending), trial.phoneTrial());

    // Gives the offer time to reach the desk and the answer time to come back, which moves the
    // phone from Sending to OnMac.
    scheduler.advance(0.1);
    ASSERT_TRUE(deskLink->trial().macTrial());
    EXPECT_EQ(deskLink->trial().macTrial()->id, id);
    EXPECT_EQ(deskLink->trial().macTrial()->launchHeight, 128);
    EXPECT_EQ(trial.phoneTrial()->stage, PhoneTrial::Stage::OnMac);
    EXPECT_EQ(trial.trialPull(), CubeTrial::kRestingPull);

    // The desk's user drags the cube back: the phone follows, then takes it.
    deskLink->trial().publishTrialMotion(0.8, CubeTrial::EdgePosition{0.5, 0.25});
    scheduler.advance(0.1);
    EXPECT_TRUE(trial.trialDragActive());
    EXPECT_EQ(trial.trialEdgePose(), (TrialEdgePose{128, 64}));
    // The cube is not back yet, so this asset must be ignored; the check after the return finds no
    // asset id.
    trial.recordTrialAsset(QStringLiteral("early"), id);
    ASSERT_TRUE(deskLink->trial().returnCube(0.25));
    scheduler.advance(0.1);
    ASSERT_EQ(trial.phoneTrial()->stage, PhoneTrial::Stage::Returned);
    EXPECT_EQ(trial.phoneTrial()->returnHeight, 64);
    EXPECT_FALSE(trial.phoneTrial()->returnAssetID);
    EXPECT_FALSE(trial.trialPull());
    EXPECT_FALSE(deskLink->trial().macTrial()) << "the phone's acceptance ends the desk's copy";

    trial.recordTrialAsset(QStringLiteral("asset-1"), id);
    // Taken after the asset is recorded and before finishing, since the completed trial must equal
    // this last state.
    const auto returned = *trial.phoneTrial();
    trial.finishPhoneTrial();
    EXPECT_FALSE(trial.phoneTrial());
    EXPECT_FALSE(phone.defaults().data(QStringLiteral("pendingTrialState")));
    EXPECT_EQ(trial.completedPhoneTrial(), returned);
    EXPECT_EQ(trial.completedPhoneTrial()->returnAssetID, QStringLiteral("asset-1"));
}

// A trial still on the desk cannot be finished: it stays current, and no finished state is saved
// or reported.
TEST_F(LinkTrial, FinishingBeforeTheReturnChangesNothing) {
    auto& trial = phoneLink->trial();
    auto onDesk = readyTrial();
    onDesk.stage = PhoneTrial::Stage::OnMac;
    trial.updatePhoneTrial(onDesk);
    trial.finishPhoneTrial();
    EXPECT_EQ(trial.phoneTrial(), onDesk);
    EXPECT_FALSE(phone.defaults().data(QStringLiteral("finishedTrialState")));
    EXPECT_FALSE(trial.completedPhoneTrial());
}

TEST_F(LinkTrial, OnlyTrialsOverThePairedLinkAreKeptWhileTheyRun) {
    auto& trial = phoneLink->trial();
    auto onDesk = readyTrial();
    onDesk.stage = PhoneTrial::Stage::OnMac;
    trial.updatePhoneTrial(onDesk);
    EXPECT_EQ(trial.trialPull(), CubeTrial::kRestingPull);
    EXPECT_TRUE(phone.defaults().data(QStringLiteral("pendingTrialState")));

    // Replaces the paired trial with one that is not bound to this link. It is held in memory, but
    // the state saved for the earlier trial must go and the pull must be cleared.
    auto cube = PhoneTrial::freshCubePairing();
    cube.stage = PhoneTrial::Stage::Sending;
    trial.updatePhoneTrial(cube);
    EXPECT_EQ(trial.phoneTrial(), cube);
    EXPECT_FALSE(phone.defaults().data(QStringLiteral("pendingTrialState")));
    EXPECT_FALSE(trial.trialPull());
}

// The interval is about 0.0333 s. Samples at 0.020, 0.024 and 0.028 s wait, and at 0.034 s a
// single change arrives carrying 0.50; 0.40 and 0.45 are dropped.
TEST_F(LinkTrial, DragSamplesLeaveAtMostEveryThirtiethOfASecondNewestFirst) {
    auto& trial = phoneLink->trial();
    trial.updatePhoneTrial(readyTrial());
    int deskChanges = 0;
    QObject::connect(&deskLink->trial(), &CubeTrial::trialPullChanged, [&] { ++deskChanges; });

    trial.publishTrialMotion(0.9, std::nullopt);
    scheduler.advance(0.001);
    EXPECT_EQ(deskChanges, 1) << "the first sample leaves at once";
    scheduler.advance(0.019);
    for (const double pull : {0.40, 0.45, 0.50}) {
        trial.publishTrialMotion(pull, std::nullopt);
        scheduler.advance(0.004);
    }
    // 0.032 s after the first send: still inside the interval.
    EXPECT_EQ(deskChanges, 1);
    scheduler.advance(0.002);
    EXPECT_EQ(deskChanges, 2);
    // The expected value goes through the same coding as the sample, so any rounding there does
    // not fail the comparison.
    EXPECT_EQ(deskLink->trial().trialPull(), snapshot::decode(snapshot::encode(0.5)));

    // The same sample again, well after the interval, is not sent twice.
    scheduler.advance(1.0);
    trial.publishTrialMotion(0.50, std::nullopt);
    scheduler.advance(1.0);
    EXPECT_EQ(deskChanges, 2);

    // Once offered, the cube streams nothing more.
    ASSERT_TRUE(trial.sendPhoneTrial(0.5));
    scheduler.advance(0.5);
    // Counted only after the offer has settled, so changes caused by the offer itself are not
    // blamed on the later sample.
    const int afterOffer = deskChanges;
    trial.publishTrialMotion(0.7, std::nullopt);
    scheduler.advance(0.5);
    EXPECT_EQ(deskChanges, afterOffer);
}

TEST_F(LinkTrial, AReconnectionRepeatsTheOfferOnlyForTheSamePairing) {
    const struct {
        const char* name;
        QString peer;
        bool resumed;
    } cases[] = {
        {"same pairing", PairingKey::fromSaved(kTestCode)->serviceName(), true},
        {"another pairing", QStringLiteral("tavrin-vask-000000000000000000000000"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto& trial = phoneLink->trial();
        auto sending = readyTrial();
        sending.peer = c.peer;
        sending.stage = PhoneTrial::Stage::Sending;
        // Puts the trial straight into Sending without calling sendPhoneTrial, as if an offer had
        // been left unanswered.
        trial.updatePhoneTrial(sending);
        phoneLink->disconnect();
        // No connect call follows the disconnect; the link has to come back by itself within these
        // three simulated seconds.
        scheduler.advance(3.0);
        ASSERT_EQ(phoneLink->status(), Status::Connected);
        // The id is compared as well, because the desk may still hold the cube from the previous
        // row.
        EXPECT_EQ(deskLink->trial().macTrial().has_value() && deskLink->trial().macTrial()->id == sending.id,
                  c.resumed);
        EXPECT_EQ(trial.phoneTrial()->stage,
                  c.resumed ? PhoneTrial::Stage::OnMac : PhoneTrial::Stage::Sending);
    }
}

} // namespace
} // namespace tavrin::link::test
