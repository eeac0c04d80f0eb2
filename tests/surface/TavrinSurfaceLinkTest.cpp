/*
 * Drives a surface model whose controls act on a phone's link through TavrinSurfaceLink, with an
 * in-memory network and a manually stepped scheduler. Gestures go from the model through edgeLink
 * to the link, and changes made on the link, such as its clipboard tab, come back to the model the
 * same way. The fixture has to connect edgeLink to the model before the surface appears.
 */
#include "SurfaceFixture.h"
#include "support/LinkHarness.h"
#include "surface/TavrinSurfaceLink.h"

#include <gtest/gtest.h>

namespace tavrin::surface {
namespace {

// A phone's desktop link, paired but not started, behind a left-edge surface.
class TavrinSurfaceLinkTest : public ::testing::Test {
protected:
    TavrinSurfaceLinkTest() {
        phone.storePairing(link::Role::Phone, link::test::kTestCode);
        edgeLink.connect(model);
        model.setGeometry(QRectF(0, 0, 400, 800), QSizeF(400, 800));
        model.appear();
        QObject::connect(tavrinLink.get(), &link::TavrinLink::isTransferringChanged,
                         [this] { transferring.push_back(tavrinLink->isTransferring()); });
    }

    // Declaration order matters: the link comes from the phone, and the model takes references to
    // the scheduler, edgeLink, queue, queueLink, sink and haptics, so those must be built before
    // it and outlive it.
    ManualScheduler scheduler;
    link::test::MemoryNetwork network{scheduler};
    link::test::Device phone{scheduler, network, QStringLiteral("Ana’s phone")};
    std::unique_ptr<link::TavrinLink> tavrinLink = phone.makeLink(link::Role::Phone);
    outgoing::TavrinOutgoingLink queueLink{*tavrinLink};
    std::shared_ptr<outgoing::PhoneOutgoingTransfer> queue = outgoing::PhoneOutgoingTransfer::create(scheduler);
    TavrinSurfaceLink edgeLink{*tavrinLink};
    RecordingFeedbackSink sink;
    RecordingHaptics haptics;
    SurfaceModel model{{scheduler, edgeLink, *queue, queueLink, sink, haptics, false, 14}};
    std::vector<bool> transferring;
};

TEST_F(TavrinSurfaceLinkTest, ASendBeingPreparedCountsAsTheLinksTransferUntilItFinishes) {
    TavrinControls controls = model.controls();
    controls.beginSending(QPointF(30, 400));
    EXPECT_TRUE(tavrinLink->preparingLocalTransfer());
    EXPECT_TRUE(tavrinLink->isTransferring());
    controls.finish(false, std::nullopt);
    EXPECT_FALSE(tavrinLink->isTransferring());
    controls.beginSending(QPointF(30, 400));
    model.setScenePhase(ScenePhase::background);
    EXPECT_FALSE(tavrinLink->preparingLocalTransfer()) << "the background ends the preparation";
    // Two sends give two true/false pairs. The recorded list also proves that no step signalled
    // twice, which reading the current state alone would not show.
    EXPECT_EQ(transferring, (std::vector<bool>{true, false, true, false}));
}

TEST_F(TavrinSurfaceLinkTest, TheLinksClipboardTabReachesTheSurface) {
    tavrinLink->clipboard().setClipboardTabVisible(true);
    model.controls().trackClipboardPlaceholder(0.5);
    EXPECT_TRUE(model.clipboard().playback());
    tavrinLink->clipboard().setClipboardTabVisible(false);
    EXPECT_FALSE(model.clipboard().playback()) << "hiding the tab removes the card's light";
}

} // namespace
} // namespace tavrin::surface
