/*
 * Follows a released lift into the outgoing queue and on to the photo library, checking whether it
 * may be sent, in what order the photos go, which preview pictures travel along and what is
 * announced. A send turns the lift into a job, hides the tiles of its photos and shows them again
 * when the job has ended, whether it worked or not. A drop that may not be sent flies back, with
 * or without a message or a setup screen. Advancing the scheduler lets a queued job run, so checks
 * on the queue come before it and checks on the library after.
 */
#include "LiftFixture.h"

namespace tavrin::lift::testing {
namespace {

const QString kUpdate = QStringLiteral("Update Tavrin on your Mac to send files.");
const QString kUpdatePhone = QStringLiteral("Update Tavrin on your iPhone to receive files.");
const QString kConnect = QStringLiteral("Connect both devices and try again.");

class LiftSend : public LiftFixture {
protected:
    // Holds P0, taps `companions` more photos into the stack and lets go over a ready tavrin.
    void dragAndRelease(bool toPhone, int companions = 0) {
        hold(0, {200, 350});
        settle();
        for (int i = 1; i <= companions; ++i) {
            controller->addToStack(asset(i), picture(80, 80), tile(i));
        }
        // Both ends lie 160 points from the start, well past the distance a side needs, so whether
        // the photo is sent depends on the checks made at the release.
        const QPointF end(toPhone ? 360 : 40, 350);
        moveTo(0, end);
        release(0, end);
    }
};

// The rows fix which rule wins when several apply. A waiting send silences the setup an unpaired
// Mac would ask for, and a link serving only its pairing gives a message in place of setup.
// Missing batches stop a stack but not a single photo. A paired peer that is away still gets the
// job, which waits for it.
TEST_F(LiftSend, TheGatekeeperTriesItsRulesInOrder) {
    struct Case {
        const char* name;
        bool toPhone;
        bool paired;
        link::Status status;
        int companions;
        bool photoTransfer;
        bool batches;
        bool trustedOnly;
        bool busy;
        bool queued;
        std::optional<QString> failure;
        const char* setup; // "mac", "phone" or ""
    };
    using S = link::Status;
    const Case cases[] = {
        {"unpaired while a send waits: silent", false, false, S::Unpaired, 0, true, true, false, true, false, {}, ""},
        {"unpaired phone opens its setup", true, false, S::Unpaired, 0, true, true, false, false, false, {}, "phone"},
        {"unpaired Mac asks for setup", false, false, S::Unpaired, 0, true, true, false, false, false, {}, "mac"},
        {"unpaired Mac serving its pairing only", false, false, S::Unpaired, 0, true, true, true, false, false, kConnect, ""},
        {"connected", false, true, S::Connected, 0, true, true, false, false, true, {}, ""},
        {"no photos on the peer", false, true, S::Connected, 0, false, true, false, false, false, kUpdate, ""},
        {"no photos on the other phone", true, true, S::Connected, 0, false, true, false, false, false, kUpdatePhone, ""},
        {"a stack to a phone without batches", true, true, S::Connected, 1, true, false, false, false, false, kUpdatePhone, ""},
        {"a stack without batches", false, true, S::Connected, 1, true, false, false, false, false, kUpdate, ""},
        {"one photo without batches", false, true, S::Connected, 0, true, false, false, false, true, {}, ""},
        {"paired and away: waits", false, true, S::Disconnected, 2, true, true, false, false, true, {}, ""},
        {"paired and pairing again", false, true, S::Pairing, 0, true, true, false, false, false, kConnect, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        make();
        macLink.calls.clear();
        phoneSetups = 0;
        outgoing->dismissFailure();
        auto& link = c.toPhone ? phoneLink : macLink;
        auto& queue = c.toPhone ? phoneQueue : macQueue;
        link.paired = c.paired;
        link.linkStatus = c.status;
        link.photoTransfer = c.photoTransfer;
        link.batches = c.batches;
        link.trustedOnly = c.trustedOnly;
        // The queue hears Disconnected for a link that is pairing, just as in the row that waits.
        // The two rows end differently, so the refusal while pairing has to come from the link's
        // own status.
        queue.setStatus(c.status == S::Pairing ? S::Disconnected : c.status);
        if (c.busy) {
            makeQueueBusy();
        }
        // A busy row already has a job in the queue, so what is checked is the growth and not the
        // size.
        const auto jobsBefore = outgoing->jobs().size();
        dragAndRelease(c.toPhone, c.companions);
        EXPECT_EQ(outgoing->jobs().size() - jobsBefore, c.queued ? 1u : 0u);
        EXPECT_EQ(controller->lift().has_value(), !c.queued);
        if (!c.queued) {
            EXPECT_EQ(controller->lift()->stage, LiftStage::Returning);
        }
        if (c.failure) {
            ASSERT_TRUE(outgoing->failure());
            EXPECT_EQ(outgoing->failure()->message, *c.failure);
            EXPECT_EQ(outgoing->failure()->toPhone, c.toPhone);
        } else {
            EXPECT_FALSE(outgoing->failure());
        }
        EXPECT_EQ(phoneSetups, std::string(c.setup) == "phone" ? 1 : 0);
        EXPECT_EQ(std::count(macLink.calls.begin(), macLink.calls.end(), "setup"), std::string(c.setup) == "mac" ? 1 : 0);
        // A busy row can leave more than one job, so cancelling goes on until the queue is empty;
        // otherwise the next row would start with a send waiting and be refused for that reason.
        while (!outgoing->jobs().empty()) {
            outgoing->cancel(std::nullopt);
            scheduler.advance(1);
        }
        phoneQueue.setStatus(S::Connected);
        macQueue.setStatus(S::Connected);
    }
}

TEST_F(LiftSend, ASelectionTravelsInItsOrderWithTheLeadAtItsPlaceAndTapsAfter) {
    std::vector<SelectedPhoto> selected;
    for (int i : {3, 0, 2}) {
        selected.push_back({QUuid::createUuid(), asset(i), {}});
    }
    controller->setSelectedPhotos(selected);
    dragAndRelease(false, 1); // P1 tapped in
    scheduler.advance(1);
    ASSERT_EQ(library.sends.size(), 1u);
    // The lead P0 keeps its place in the middle of the selection P3, P0, P2, and the tapped P1 is
    // added at the end. The order does not depend on which photo was pressed.
    EXPECT_EQ(library.sends[0], names({"P3", "P0", "P2", "P1"}));
    // Sent photos leave the selection and are announced; their tiles show again.
    EXPECT_TRUE(controller->state().selectedPhotos.empty());
    EXPECT_TRUE(controller->state().releasedTiles.empty());
}

// Pressing an unselected photo leaves the selection out of the drag: P5 is neither sent nor
// deselected, and the lead is followed by the photos tapped in, in the order of the taps.
TEST_F(LiftSend, ALeadOutsideTheSelectionGoesFirst) {
    controller->setSelectedPhotos({{QUuid::createUuid(), asset(5), {}}});
    dragAndRelease(false, 2);
    scheduler.advance(1);
    ASSERT_EQ(library.sends.size(), 1u);
    EXPECT_EQ(library.sends[0], names({"P0", "P1", "P2"}));
    EXPECT_EQ(controller->state().selectedPhotos.size(), 1u);
}

TEST_F(LiftSend, TheTilesHideWhileTheyTravelAndTheResultIsAnnounced) {
    struct Case {
        bool toPhone;
        int companions;
        bool fails;
        std::vector<QString> announced;
    };
    const Case cases[] = {
        {false, 2, false, {QStringLiteral("3 photos sent to Mac")}},
        {true, 0, false, {QStringLiteral("Photo sent to iPhone")}},
        {true, 1, false, {QStringLiteral("2 photos sent to iPhone")}},
        {false, 0, false, {QStringLiteral("Photo sent to Mac")}},
        {false, 1, true, {}},
    };
    for (const auto& c : cases) {
        std::vector<QString> announced;
        // The hook holds a reference to this pass's own list, so it has to be set again in each
        // pass.
        hooks.announce = [&announced](const QString& text) { announced.push_back(text); };
        make();
        library.failSends = c.fails;
        dragAndRelease(c.toPhone, c.companions);
        EXPECT_EQ(controller->state().releasedTiles.size(), std::size_t(c.companions + 1));
        scheduler.advance(1);
        // The tiles come back after a failed send too, while a failure announces nothing. The
        // count in the announced text includes the lead, so two companions make 3 photos.
        EXPECT_TRUE(controller->state().releasedTiles.empty());
        EXPECT_EQ(announced, c.announced);
        library.failSends = false;
    }
}

TEST_F(LiftSend, TheQueuedStackReusesThePicturesTheLivePreviewCarried) {
    hold(0, {200, 350}, picture(700, 500));
    settle();
    controller->addToStack(asset(1), picture(700, 500), tile(1));
    moveTo(0, {40, 350});
    // The fake encoder's pictures have to be ready before the release, so that the live preview
    // carries them. Finding the same bytes in the queued snapshot then shows that they were reused
    // and not encoded again.
    encoder.finishAll();
    ASSERT_TRUE(macLink.preview);
    ASSERT_EQ(macLink.preview->items.size(), 2u);
    EXPECT_EQ(macLink.preview->image, QByteArray("jpeg 640"));
    EXPECT_EQ(macLink.preview->items[1].image, QByteArray("jpeg 640"));
    release(0, {40, 350});
    ASSERT_EQ(outgoing->previews().size(), 1u);
    const auto& snapshot = outgoing->previews()[0].snapshot;
    ASSERT_EQ(snapshot.items.size(), 2u);
    EXPECT_EQ(snapshot.items[0].image, QByteArray("jpeg 640"));
    EXPECT_EQ(snapshot.items[1].image, QByteArray("jpeg 640"));
    EXPECT_EQ(snapshot.items[0].name, QStringLiteral("P0.JPG"));
    EXPECT_TRUE(snapshot.pose.isValid());
}

TEST_F(LiftSend, WithoutALivePreviewTheSnapshotEncodesSmallPicturesAtOnce) {
    // With no live preview there is nothing to reuse, and nothing here tells the encoder to
    // finish. The snapshot still holds real pictures that decode, at most 320 on their longer
    // side, so they are made during the release itself.
    macLink.canPreview = false;
    dragAndRelease(false, 1);
    ASSERT_EQ(outgoing->previews().size(), 1u);
    const auto& items = outgoing->previews()[0].snapshot.items;
    ASSERT_EQ(items.size(), 2u);
    for (const auto& item : items) {
        ASSERT_TRUE(item.image);
        const auto decoded = link::TavrinFilePreview::decode(item.image, 320, PreviewImages::kByteLimit);
        ASSERT_TRUE(decoded);
        EXPECT_LE(std::max(decoded->width(), decoded->height()), 320);
    }
}

TEST_F(LiftSend, TheAccessibilitySendGoesFromTheLeftEdgeAtTheTilesHeight) {
    struct Case {
        bool tileVisible;
        double y;
    };
    // A visible tile gives the height of its centre. Without a frame for P5 the send falls back to
    // 400, the middle of the 800-point window; x is 24 either way.
    for (const Case c : {Case{true, tile(5).center().y()}, Case{false, 400}}) {
        make();
        if (!c.tileVisible) {
            tiles.frames.erase(QStringLiteral("P5"));
        }
        controller->send(asset(5));
        ASSERT_EQ(outgoing->jobs().size(), 1u);
        EXPECT_EQ(outgoing->jobs()[0].location, QPointF(24, c.y));
        EXPECT_EQ(macSide.tracked.back(), 24);
        // This path queues the job without ever leaving a lift behind, yet it hides the tile just
        // as a drag does.
        EXPECT_FALSE(controller->lift());
        EXPECT_EQ(controller->state().releasedTiles.size(), 1u);
        scheduler.advance(1);
        EXPECT_EQ(library.sends.back(), names({"P5"}));
    }
    // Without a grid on screen nothing happens.
    tiles.window.reset();
    controller->send(asset(6));
    EXPECT_TRUE(outgoing->jobs().empty());
}

// The cube goes to pairing only if it is dragged alone and its route is unpaired. If the hook
// declines the offer, the ordinary checks run as for any photo, which for the unpaired phone ends
// in its setup.
TEST_F(LiftSend, TheCubeAloneTowardAnUnpairedRouteGoesToCubePairing) {
    struct Case {
        bool toPhone;
        bool paired;
        int companions;
        bool taken;
        bool toCube;
    };
    const Case cases[] = {
        {true, false, 0, true, true},   // flies with a source that can return it to its tile
        {false, false, 0, true, true},
        {true, false, 0, false, true},  // declined: the ordinary checks, then setup
        {true, true, 0, true, false},   // a paired route: an ordinary photo
        {true, false, 1, true, false},  // with companions: an ordinary photo
    };
    for (const auto& c : cases) {
        cubeID = QStringLiteral("P0");
        int offers = 0;
        std::optional<preview::PairingCubeDragSource> source;
        hooks.connectWithCube = [&](preview::PairingCubeSide side, link::TavrinFilePreview::Pose, double,
                                    std::optional<preview::PairingCubeDragSource> given) {
            EXPECT_EQ(side == preview::PairingCubeSide::Phone, c.toPhone);
            ++offers;
            source = std::move(given);
            return c.taken;
        };
        make();
        phoneSetups = 0;
        (c.toPhone ? phoneLink : macLink).paired = c.paired;
        dragAndRelease(c.toPhone, c.companions);
        EXPECT_EQ(offers, c.toCube ? 1 : 0);
        if (c.toCube && c.taken) {
            EXPECT_FALSE(controller->lift());
            EXPECT_TRUE(outgoing->jobs().empty());
            // A source that can fly the cube home is handed over for the phone alone. Its tile
            // stays hidden meanwhile, whereas toward the Mac no tile is held back.
            EXPECT_EQ(source.has_value(), c.toPhone);
            EXPECT_EQ(controller->state().releasedTiles.size(), c.toPhone ? 1u : 0u);
        }
        if (source && c.taken) {
            // The pairing code flies it back into its tile, which shows when the flight lands.
            EXPECT_TRUE(source->returnToTile({0, 0}, 100, 5));
            ASSERT_TRUE(controller->state().pairingCubeReturn);
            EXPECT_EQ(controller->state().pairingCubeReturn->destination, tile(0));
            // Finishing the source during the flight must not show the tile early, or the photo
            // would be seen in the grid and in the air at once.
            source->finish();
            EXPECT_EQ(controller->state().releasedTiles.size(), 1u);
            // The tile shows again when the flight lands, and the return ends after its fade, whether or
            // not a view draws the flight.
            scheduler.advance(preview::PairingCubeTileReturn::duration(false) + 0.01);
            EXPECT_TRUE(controller->state().releasedTiles.empty());
            EXPECT_TRUE(controller->state().pairingCubeReturn);
            scheduler.advance(preview::PairingCubeTileReturn::kFade);
            EXPECT_FALSE(controller->state().pairingCubeReturn);
        }
        if (c.toCube && !c.taken) {
            EXPECT_EQ(phoneSetups, 1);
        }
        while (!outgoing->jobs().empty()) {
            outgoing->cancel(std::nullopt);
            scheduler.advance(1);
        }
        // A row changes the pairing of one link only, so both are restored here and the next row
        // starts from two paired routes.
        macLink.paired = phoneLink.paired = true;
    }
}

} // namespace
} // namespace tavrin::lift::testing
