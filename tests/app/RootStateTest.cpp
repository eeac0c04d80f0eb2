/*
 * Drives a RootState from end to end through its public calls and the signals of its links, and
 * checks what the window, the badge menu, the notices and the screen reader would show. The
 * fixture owns two phones and a desk on one in-memory network; a test stores pairings first, then
 * builds the root, then moves the scene to Active, which is what starts the links. Time passes
 * only when a test advances the shared scheduler, so each wait is an exact number of virtual
 * seconds. Tests either let two real links talk to each other or emit a link's signal directly to
 * reach the root without a transfer. The root refers to the links, libraries and fakes around it,
 * so it has to go before they do.
 */
#include "../pairing/LinkedPhone.h"
#include "AppFakes.h"
#include "CubeTestSupport.h"
#include "app/cube/CubeArtwork.h"
#include "app/models/RootState.h"
#include "link/clipboard/ClipboardContents.h"
#include "link/core/PhotoAccess.h"
#include "link/core/TavrinLink.h"
#include "link/cube/CubeTrial.h"
#include "link/pairing/LinkDefaults.h"
#include "link/pairing/PairingKey.h"
#include "outgoing/PhoneOutgoingTransfer.h"
#include "platform/accessibility/Announcer.h"
#include "platform/settings/Bundle.h"
#include "support/LinkHarness.h"
#include "support/MemoryNetwork.h"

#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <set>

namespace tavrin::app {
namespace {

using namespace fakes;
using link::Role;
using link::Status;
using Phase = RootState::Phase;
using Action = BadgeMenuItem::Action;

// Handed to the root by start(); the setup test expects the opener to receive exactly this address
// when the user picks the notifications row.
const QUrl kWebApp(QStringLiteral("https://web.example/notify"));

// The registration travels in the URL's fragment as URL-safe base64 with the padding dropped:
// "first" encodes to "Zmlyc3Q=" and is sent as "Zmlyc3Q".
QUrl setupUrl(const QByteArray& registration) {
    return QUrl(QStringLiteral("tavrin-vask://notifications#") +
                QString::fromLatin1(registration.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)));
}

// Each call makes a new id, so two arrivals in one batch stay distinct; everything but the id and
// the destination keeps its default.
link::PreviewArrival arrival(link::Destination destination) {
    link::PreviewArrival result;
    result.preview.id = QUuid::createUuid();
    result.destination = destination;
    return result;
}

// The phone's root over a real link on an in-memory network and virtual time, with a desk to pair with.
class RootStateTest : public ::testing::Test {
protected:
    // With this identifier the desk does not offer native push, which the last of the permission
    // tests relies on; the test that needs native push replaces it before the desk's link is made.
    RootStateTest() { desk.bundle().setIdentifier(QStringLiteral("local.tavrin.desktop")); }

    // Both sides store the same code under their own role, which is what lets their links
    // recognise each other. Tests call it before they make the links.
    void pair() {
        phone.storePairing(Role::Phone, link::test::kTestCode);
        desk.storePairing(Role::Mac, link::test::kTestCode);
    }

    // Builds the link first, since the environment refers to it. Whatever the root should know at
    // birth must be set beforehand: pairings, cubePhotos, cubeFiles, phonePeer and Photos access.
    // A test that calls this twice resets the root in between, because the assignment to link
    // destroys the previous link while an old root would still refer to it.
    RootState& start(bool demoRequested = false) {
        link = phone.makeLink(Role::Phone);
        root.emplace(RootEnvironment{scheduler, phone.defaults(), phone.keychain(), std::nullopt, photos, *link, idle,
                                     camera, center, remote, opener, announcer, nullptr, kWebApp, demoRequested,
                                     cubePhotos, cubeFiles, phonePeer ? &*phonePeer : nullptr});
        return *root;
    }

    // Paired, both sides active and connected.
    RootState& startConnected() {
        // The pairing has to be stored before either link is made here, so that both start out
        // paired.
        pair();
        RootState& state = start();
        deskLink = desk.makeLink(Role::Mac);
        // Stands for the desk's side of web push: it keeps the bytes for the test and answers with
        // deskAccepts as it is at that moment, so a test can change the answer after connecting.
        deskLink->registerWebPush = [this](const QByteArray& data, const QString&) {
            received.push_back(data);
            return deskAccepts;
        };
        deskLink->setActive(true);
        state.setScenePhase(Phase::Active);
        // Three virtual seconds are enough for the two links to find each other and connect.
        scheduler.advance(3.0);
        // An EXPECT, because the fatal ASSERT macros return without a value and cannot be used in
        // a function that returns a reference.
        EXPECT_EQ(link->status(), Status::Connected);
        return state;
    }

    // Gives the root a phone-peer link paired with Bo's phone, this phone listening.
    void pairPhonePeer() {
        // The trailing true keeps this pairing apart from the desk's; the phone peer links below
        // are made with the same flag, and both ends hold the Phone role.
        phone.storePairing(Role::Phone, link::test::kTestCode, true);
        bo.storePairing(Role::Phone, link::test::kTestCode, true);
        // Both ends have the same role, so the listening side is chosen by this setting, stored
        // under a key derived from the pairing code. It is set on this phone and not on Bo's.
        phone.defaults().set(link::phonePeerListensKey(*link::PairingKey::fromSaved(link::test::kTestCode)), true);
        phoneLink = phone.makeLink(Role::Phone, false, true);
        // start() passes a pointer to this value only if it is filled, so pairPhonePeer() has to
        // run before start().
        phonePeer.emplace(PhonePeerLink{*phoneLink, network, QStringLiteral("Ana’s phone")});
        boLink = bo.makeLink(Role::Phone, false, true);
        // Bo's side is active from the beginning, so whether the phones connect depends only on
        // when this phone's scene starts its own link.
        boLink->setActive(true);
    }

    // The phone's row is the second in the menu, after the desk's. A menu with a single row gives
    // an empty string instead of an index out of range.
    QString phoneLine() const {
        const QVariantList menu = root->badgeMenu();
        return menu.size() > 1 ? menu[1].toMap()[QStringLiteral("title")].toString() : QString();
    }

    // Builds the menu anew from the desk's peer alone, so a test can ask for a row by kind instead
    // of by position; nullopt means the row is not offered.
    std::optional<BadgeMenuItem> menuItem(BadgeMenuItem::Kind kind) const {
        for (const auto& item : badgeMenu(root->macPeer(), {})) {
            if (item.kind == kind) {
                return item;
            }
        }
        return std::nullopt;
    }

    // Members are destroyed in reverse order, so the root goes first, then the links, then the
    // devices, the network and at last the scheduler they all run on. Keep new members in that
    // order of dependence.
    ManualScheduler scheduler;
    link::test::MemoryNetwork network{scheduler};
    link::test::Device phone{scheduler, network, QStringLiteral("Ana’s phone")};
    link::test::Device desk{scheduler, network, QStringLiteral("Studio Mac")};
    // A reference to the phone's own object, so a test that flips interactive on the phone changes
    // what the root sees.
    const link::PhotoAccess& photos = phone.photoAccess();
    FakeIdleTimer idle;
    FakeCamera camera{scheduler};
    FakeCenter center{scheduler};
    notifications::NoRemoteNotifications remote;
    RecordingUrlOpener opener;
    accessibility::Announcer announcer;
    std::unique_ptr<link::TavrinLink> deskLink;
    std::vector<QByteArray> received;
    bool deskAccepts = true;
    std::unique_ptr<link::TavrinLink> link;
    // Where the cube is saved; none saves nothing.
    CubePhotoLibrary* cubePhotos = nullptr;
    CubeFileLibrary* cubeFiles = nullptr;
    link::test::Device bo{scheduler, network, QStringLiteral("Bo’s phone")};
    std::unique_ptr<link::TavrinLink> phoneLink;
    std::unique_ptr<link::TavrinLink> boLink;
    std::optional<PhonePeerLink> phonePeer;
    // Optional so that a test can end the root early, before the locals it points to go out of
    // scope or before it is built again.
    std::optional<RootState> root;
};

TEST_F(RootStateTest, TheSceneStartsAndStopsTheLinkAndOffersTheCubeOnceWhenUnpaired) {
    RootState& state = start();
    EXPECT_FALSE(link->isActive()) << "nothing runs before the scene's first phase";

    state.setScenePhase(Phase::Active);
    EXPECT_TRUE(link->isActive());
    EXPECT_TRUE(state.cubePresented());
    // The first activation sets this mark itself. Tests that do not want the cube in their way set
    // it before they activate the scene.
    EXPECT_TRUE(state.settings().hasSeenPairingCube());

    state.setScenePhase(Phase::Background);
    EXPECT_FALSE(link->isActive());
    EXPECT_TRUE(state.cubePresented()) << "the background keeps the screens as they were";

    state.setScenePhase(Phase::Active);
    EXPECT_TRUE(link->isActive());
    EXPECT_EQ(state.settings().hasSeenPairingCube(), true);
}

TEST_F(RootStateTest, ThePhoneLineFollowsThePhonePeerLinkTheSceneStartsAndForgetIPhoneUnpairsIt) {
    pairPhonePeer();
    RootState& state = start();
    // Bo's phone is already active for these three seconds, so the missing connection is due to
    // this phone's link not having been started.
    scheduler.advance(3.0);
    // The phone link waits for the scene, as the desktop link does.
    EXPECT_NE(phoneLink->status(), Status::Connected);

    state.setScenePhase(Phase::Active);
    scheduler.advance(3.0);
    ASSERT_EQ(phoneLink->status(), Status::Connected);
    EXPECT_EQ(phoneLine(), QStringLiteral("Bo’s phone: Ready"));
    EXPECT_EQ(state.badgeMenu()[1].toMap()[QStringLiteral("action")].toInt(), static_cast<int>(Action::ForgetPhone));
    // A paired phone is a paired peer: the cube is not offered on its own.
    EXPECT_FALSE(state.cubePresented());

    state.chooseBadgeAction(static_cast<int>(Action::ForgetPhone));
    // The cube comes up at once, before any time has passed; the pairing itself is checked only
    // after a second, when the forgetting has run its course.
    EXPECT_TRUE(state.cubePresented()) << "forgetting here brings the cube back, as for the desk";
    scheduler.advance(1.0);
    EXPECT_FALSE(phoneLink->pairedKey().has_value());
    EXPECT_EQ(phoneLine(), QStringLiteral("iPhone: Not paired"));
    EXPECT_EQ(state.badgeMenu()[1].toMap()[QStringLiteral("action")].toInt(),
              static_cast<int>(Action::OpenPhonePairing));

    state.setScenePhase(Phase::Background);
    EXPECT_FALSE(phoneLink->isActive());
}

TEST_F(RootStateTest, ArrivalsAndReceptionEventsOfThePhoneLinkReachTheTabsAndTheNotice) {
    pairPhonePeer();
    RootState& state = start();
    state.setScenePhase(Phase::Active);
    // The signal is emitted by hand, so no connection is needed; what is tested is that the root
    // listens to the phone link as well as to the desk's.
    Q_EMIT phoneLink->batches({arrival(link::Destination::Files)});
    EXPECT_EQ(state.selection(), static_cast<int>(Section::Files));
    EXPECT_TRUE(state.tabSelectionLocked()) << "the other phone's file lands like the desk's";

    Q_EMIT phoneLink->receptionEvent(link::FileReception::photoSaveFailed(QStringLiteral("dune.heic"), false));
    EXPECT_EQ(state.fileNoticeText(), QStringLiteral("Couldn’t save to Photos"));
}

// The other phone's link holds the tabs as the desk's does: while it reports a pull of the other
// phone, and while it transfers something that is not the queue's current send.
TEST_F(RootStateTest, TheOtherPhonesPullAndTransfersHoldTheTabs) {
    pairPhonePeer();
    RootState& state = start();
    state.setScenePhase(Phase::Active);
    scheduler.advance(3.0);
    ASSERT_EQ(phoneLink->status(), Status::Connected);
    ASSERT_FALSE(state.tabSelectionLocked());

    // Nothing was put in the outgoing queue, so this transfer is not the queue's current send and
    // has to hold the tabs by itself.
    phoneLink->setPreparingLocalTransfer(true);
    EXPECT_TRUE(state.tabSelectionLocked());
    state.selectTab(static_cast<int>(Section::Files));
    // Photos is the tab the root starts with, so an unchanged selection means the request was
    // refused.
    EXPECT_EQ(state.selection(), static_cast<int>(Section::Photos));
    phoneLink->setPreparingLocalTransfer(false);
    EXPECT_FALSE(state.tabSelectionLocked());

    int changes = 0;
    QObject::connect(&state, &RootState::changed, [&changes] { ++changes; });
    // The drag starts on Bo's side and reaches this phone over the network, hence the half second
    // before it is seen; the same call with nullopt lets go of it.
    dragTowardThePhone(*boLink, 0.5);
    scheduler.advance(0.5);
    ASSERT_TRUE(phoneLink->remoteTavrinPull());
    EXPECT_GT(changes, 0) << "the window hears of the pull";
    EXPECT_TRUE(state.tabSelectionLocked());
    dragTowardThePhone(*boLink, std::nullopt);
    scheduler.advance(0.5);
    EXPECT_FALSE(phoneLink->remoteTavrinPull());
    // The connected lambda refers to the local counter, so the root is ended while the counter
    // still exists.
    root.reset();
}

// The background and the loss of Photos access end the phone pairing view, and the tab whose cube
// was parked for it ends its lift once, after the mode is gone.
TEST_F(RootStateTest, LeavingTheSceneEndsThePhonePairingModeAndReleasesTheParkedCube) {
    const struct {
        const char* name;
        bool photosWithdrawn;
    } cases[] = {{"background", false}, {"photos withdrawn", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Restored on each pass, because the case that withdraws access leaves it off and a case
        // added after it would start without Photos.
        phone.photoAccess().interactive = true;
        RootState& state = start();
        state.setScenePhase(Phase::Active);
        state.closePairing(); // the first activation offered the cube
        CubeFlowState& cube = state.cube().flows().state();
        int finished = 0;
        std::optional<PhonePairingMode> modeWhenFinished;
        cube.phonePairingMode = PhonePairingMode::Sending;
        // The finishing callback counts its calls and copies the mode as it stands at that moment,
        // which is how the test can tell that the mode was cleared before the tab was told.
        cube.parkedSource = ParkedCubeSource{QByteArray(32, 'p'), {{}, [&] {
                                                  ++finished;
                                                  modeWhenFinished = cube.phonePairingMode;
                                              }}};
        if (c.photosWithdrawn) {
            phone.photoAccess().interactive = false;
            // Changing the access alone is not enough for the root; this call tells it to look
            // again, after the flag has already been set to false.
            state.photosUsabilityChanged();
        } else {
            state.setScenePhase(Phase::Background);
        }
        EXPECT_FALSE(cube.phonePairingMode);
        EXPECT_FALSE(cube.parkedSource);
        // Exactly one call matters: none would leave the tab's lift hanging, and a second would
        // end a lift that is already over.
        EXPECT_EQ(finished, 1);
        EXPECT_FALSE(modeWhenFinished) << "the tab ends its lift after the mode is cleared";
        root.reset();
    }
}

// An unpaired phone nearby with its pairing model running: its offered cube opens the receiving view
// here on its own, and once this phone takes the cube it is saved and lands on the right-hand edge.
TEST_F(RootStateTest, ANearbyPhonesOfferOpensTheReceivingViewAndTheTakenCubeLandsHere) {
    test::TestFolder folder;
    FakePhotos library{scheduler};
    FakeFiles documents{folder};
    cubePhotos = &library;
    cubeFiles = &documents;
    // No pairing is stored for this link, unlike in pairPhonePeer(), because the two phones are to
    // pair during the test.
    phoneLink = phone.makeLink(Role::Phone, false, true);
    phonePeer.emplace(PhonePeerLink{*phoneLink, network, QStringLiteral("Ana’s phone")});
    pairing::testing::LinkedPhone cy{scheduler, network, network, QStringLiteral("Cy’s phone")};
    RootState& state = start();
    // Keeps the first activation from offering the cube by itself, so a receiving view that opens
    // can only come from the other phone's offer.
    state.settings().setHasSeenPairingCube(true);
    state.setScenePhase(Phase::Active);
    scheduler.advance(0.01);
    ASSERT_TRUE(cy.pairing.beginNearbyPairing(0.5, std::nullopt, 0.8));
    // Offers are gathered for a fixed time before they are acted on; the extra hundredth steps
    // just past the end of it.
    scheduler.advance(pairing::PhonePeerPairing::kNearbyCollection + 0.01);
    pairing::PhonePeerPairing& here = state.phone()->pairing();
    ASSERT_EQ(here.offers().size(), 1u);
    EXPECT_EQ(state.cube().flows().state().phonePairingMode, PhonePairingMode::Receiving);
    EXPECT_TRUE(state.cube().phone().allowsIncomingGrip());

    // Copied rather than referred to, since accepting may change the list it comes from.
    const pairing::Offer offer = here.offers().front();
    // The offer is made the visible one before it is accepted, the order a user goes through on
    // the screen.
    here.setVisibleOffer(offer.key());
    ASSERT_TRUE(here.accept(offer, std::nullopt));
    scheduler.advance(5.0); // the links pair, then the cube is imported (a second here)
    ASSERT_TRUE(here.receivedCube());
    // The import takes a second on the fake library, so two more are enough for the save and the
    // landing to finish.
    scheduler.advance(2.0);
    EXPECT_EQ(library.imports, 1);
    EXPECT_FALSE(state.settings().pendingPairingCubeSave());
    ASSERT_EQ(state.tabs().photoArrivals().size(), 1u);
    const link::PreviewArrival& landed = state.tabs().photoArrivals().front();
    EXPECT_EQ(landed.assetID, QStringLiteral("asset-1"));
    EXPECT_EQ(landed.localArtworkPath, kCubeArtwork);
    EXPECT_EQ(landed.edge, link::TavrinFilePreview::Edge::Right);
    EXPECT_EQ(announcer.announcements().last(), QStringLiteral("Tavrin Cube saved to Photos"));

    // The same receipt is landed once, however often the root changes afterwards.
    state.selectTab(static_cast<int>(Section::Files));
    scheduler.advance(5.0);
    EXPECT_EQ(library.imports, 1);
    // The arrival may sit in the shown list or in the queue after the tab changed, so both are
    // added up: a total of 1 means it was neither landed twice nor lost.
    EXPECT_EQ(state.tabs().photoArrivals().size() + state.tabs().queuedArrivals().size(), 1u);
    // The photo and file libraries are locals of this test that the root points to, so it must be
    // gone before they are.
    root.reset();
}

TEST_F(RootStateTest, TheDemonstrationCoversTheWindowWhenAskedAtLaunchOrFromTheBadge) {
    // When launched is false the badge has to open the demonstration; when it is true it is
    // already open, and the same badge action must leave it open.
    for (const bool launched : {false, true}) {
        RootState& state = start(launched);
        EXPECT_EQ(state.pixelTransferDemoPresented(), launched);
        state.chooseBadgeAction(static_cast<int>(Action::OpenDemo));
        EXPECT_TRUE(state.pixelTransferDemoPresented());
        // Its close button dismisses it; the photo access screen's entry opens it again.
        state.closePixelTransferDemo();
        EXPECT_FALSE(state.pixelTransferDemoPresented());
        state.openPixelTransferDemo();
        EXPECT_TRUE(state.pixelTransferDemoPresented());
        root.reset();
    }
}

TEST_F(RootStateTest, TheThemeIsTheStoredChoiceReadAgainOnActivation) {
    RootState& state = start();
    EXPECT_EQ(state.theme(), static_cast<int>(Theme::Auto));
    // Chosen in the Settings application while the application ran.
    phone.defaults().set(QStringLiteral("appearance"), QStringLiteral("dark"));
    int changes = 0;
    // Connected after the setting was written, so the count can only come from the activation that
    // follows.
    QObject::connect(&state, &RootState::changed, [&changes] { ++changes; });
    state.setScenePhase(Phase::Active);
    EXPECT_GT(changes, 0);
    EXPECT_EQ(state.theme(), static_cast<int>(Theme::Dark));
}

TEST_F(RootStateTest, APairedFirstLaunchShowsNoCubeAndTheBadgeMenuNamesTheDesk) {
    RootState& state = startConnected();
    EXPECT_FALSE(state.cubePresented());
    EXPECT_EQ(state.badgeContent(), static_cast<int>(BadgeContent::Menu));
    const QVariantList menu = state.badgeMenu();
    ASSERT_FALSE(menu.isEmpty());
    EXPECT_EQ(menu.first().toMap().value(QStringLiteral("title")).toString(), QStringLiteral("Studio Mac: Ready"));
    EXPECT_TRUE(menuItem(BadgeMenuItem::Kind::SetUpNotifications));

    // A scene that is merely inactive still has its link, but the badge gives up its menu and
    // shows the glyph alone.
    state.setScenePhase(Phase::Inactive);
    EXPECT_EQ(state.badgeContent(), static_cast<int>(BadgeContent::GlyphOnly));
}

TEST_F(RootStateTest, ASetupUrlIsTakenOnlyAfterTheUserChoseSetUpNotifications) {
    RootState& state = startConnected();
    const QByteArray registration("endpoint and keys");

    state.openUrl(setupUrl(registration));
    scheduler.advance(1.0);
    EXPECT_FALSE(state.notificationSetup().pending());
    EXPECT_TRUE(received.empty()) << "a page opened the URL on its own";

    // Takes the action from the row itself instead of naming it, so this also checks that the row
    // leads to the setup. The row exists only while the desk is paired.
    state.chooseBadgeAction(static_cast<int>(menuItem(BadgeMenuItem::Kind::SetUpNotifications)->action));
    ASSERT_EQ(opener.opened.size(), 1u);
    EXPECT_EQ(opener.opened.front(), kWebApp);

    state.openUrl(setupUrl(registration));
    scheduler.advance(1.0);
    ASSERT_EQ(received.size(), 1u);
    // The bytes must come out of the URL exactly as they went in, which covers the decoding of the
    // unpadded base64.
    EXPECT_EQ(received.front(), registration);
    EXPECT_FALSE(state.notificationSetup().pending()) << "the desk's answer ended it";
    EXPECT_TRUE(state.notificationToastVisible());
    EXPECT_EQ(announcer.announcements().last(), QStringLiteral("Notifications are on"));

    // The toast is already up after the second that brought the answer, so four more seconds are
    // at or past the end of its life.
    scheduler.advance(4.0);
    EXPECT_FALSE(state.notificationToastVisible());
}

TEST_F(RootStateTest, TheDesksRefusalAndItsSilenceBecomeTheAlertsTexts) {
    RootState& state = startConnected();
    // Changed after connecting; the desk's handler reads it when the registration arrives, so this
    // is early enough.
    deskAccepts = false;
    state.chooseBadgeAction(static_cast<int>(Action::OpenNotifications));
    state.openUrl(setupUrl("first"));
    scheduler.advance(1.0);
    EXPECT_EQ(state.notificationSetupMessage(),
              QStringLiteral("Couldn’t connect. In the Tavrin web app, turn off notifications and enable them again."));
    state.dismissNotificationMessage();
    EXPECT_EQ(state.notificationSetupMessage(), QString());

    deskLink->setActive(false);
    // The user does not choose the row again here: the earlier choice still lets a second URL
    // through after a refusal.
    state.openUrl(setupUrl("second"));
    // With the desk inactive nobody answers, so the text can only come from the root giving up.
    // Sixteen seconds lie beyond that limit without fixing it exactly.
    scheduler.advance(16.0);
    EXPECT_EQ(state.notificationSetupMessage(),
              QStringLiteral("Open Tavrin on your paired Mac and connect both devices to the same network, then try "
                             "again."));
}

TEST_F(RootStateTest, SetUpNotificationsDoesNothingWithoutAPairedDesk) {
    RootState& state = start();
    state.setScenePhase(Phase::Active);
    EXPECT_FALSE(menuItem(BadgeMenuItem::Kind::SetUpNotifications));

    // The action is sent although the menu has no such row, so the root itself must refuse it; the
    // URL that follows must then find no setup waiting for it.
    state.chooseBadgeAction(static_cast<int>(Action::OpenNotifications));
    state.openUrl(setupUrl("registration"));
    EXPECT_TRUE(opener.opened.empty());
    EXPECT_FALSE(state.notificationSetup().pending());
}

TEST_F(RootStateTest, ArrivalsAndReceptionEventsReachTheTabsAndTheNotice) {
    RootState& state = startConnected();
    // One batch with both destinations: the selection moves from Photos to Files, and the landing
    // file then locks it there.
    Q_EMIT link->batches({arrival(link::Destination::Photos), arrival(link::Destination::Files)});
    EXPECT_EQ(state.selection(), static_cast<int>(Section::Files));
    EXPECT_TRUE(state.tabSelectionLocked());
    state.selectTab(static_cast<int>(Section::Clipboard));
    EXPECT_EQ(state.selection(), static_cast<int>(Section::Files)) << "locked while the file lands";

    Q_EMIT link->receptionEvent(link::FileReception::photoSaveFailed(QStringLiteral("beach.heic"), false));
    EXPECT_EQ(state.fileNoticeText(), QStringLiteral("Couldn’t save to Photos"));
    EXPECT_EQ(state.fileNoticeSymbol(), QStringLiteral("exclamationmark.circle.fill"));
    // The spoken text adds the file's name, which the visible notice leaves out.
    EXPECT_EQ(announcer.announcements().last(), QStringLiteral("Couldn’t save to Photos. beach.heic"));

    // Arrives while the first notice is still showing and replaces it at once; the four seconds
    // below are those of the new notice.
    Q_EMIT link->photoFallback(QStringLiteral("clip.mov"), true);
    EXPECT_EQ(state.fileNoticeText(), QStringLiteral("Saved to Files. Allow Photos access in Settings."));
    scheduler.advance(4.0);
    EXPECT_EQ(state.fileNoticeText(), QString());
}

TEST_F(RootStateTest, AShownIncomingLightHoldsTheTabsUntilItGoesOrTheSceneLeaves) {
    RootState& state = startConnected();
    // The light on the desk's edge and the one on the phone's edge are kept apart, and either of
    // them is enough to hold the tabs.
    for (const bool phoneEdge : {false, true}) {
        SCOPED_TRACE(phoneEdge);
        state.setIncomingTavrinVisible(phoneEdge, true);
        EXPECT_TRUE(state.tabSelectionLocked());
        state.setIncomingTavrinVisible(phoneEdge, false);
        EXPECT_FALSE(state.tabSelectionLocked());
    }
    // Left visible on purpose, so that the background is what has to clear it.
    state.setIncomingTavrinVisible(false, true);
    state.setScenePhase(Phase::Background);
    EXPECT_FALSE(state.incomingTavrinVisible(false));
    EXPECT_FALSE(state.tabSelectionLocked());
}

TEST_F(RootStateTest, ACubeOnItsWayInHoldsTheTabsAndIsDroppedWhenTheSceneLeaves) {
    RootState& state = startConnected();
    // Written straight into the flow's state without a call to changed(), so the lock has to be
    // read from that state whenever it is asked for.
    state.cube().flows().state().incomingPairingCube = IncomingPairingCube{QUuid::createUuid(), {}};
    EXPECT_TRUE(state.tabSelectionLocked());
    state.selectTab(static_cast<int>(Section::Files));
    EXPECT_EQ(state.selection(), static_cast<int>(Section::Photos));

    state.setScenePhase(Phase::Background);
    EXPECT_FALSE(state.cube().flows().state().incomingPairingCube);
    EXPECT_FALSE(state.tabSelectionLocked());
}

TEST_F(RootStateTest, AReceptionShowsItsTabOnlyWhileNoTabLands) {
    RootState& state = startConnected();
    // Nothing is landing yet, so the request moves the selection. After the batch below the Files
    // tab is busy, and the same kind of request for Photos is dropped.
    state.requestIncomingTab(link::Destination::Files);
    EXPECT_EQ(state.selection(), static_cast<int>(Section::Files));
    EXPECT_EQ(state.tabs().incomingSection(), Section::Files);

    Q_EMIT link->batches({arrival(link::Destination::Files)});
    state.requestIncomingTab(link::Destination::Photos);
    EXPECT_EQ(state.selection(), static_cast<int>(Section::Files)) << "the Files tab still lands";
    EXPECT_EQ(state.tabs().incomingSection(), Section::Files);
}

TEST_F(RootStateTest, WithoutPhotosAccessBatchesAreIgnored) {
    phone.photoAccess().interactive = false;
    RootState& state = start();
    state.setScenePhase(Phase::Active);
    Q_EMIT link->batches({arrival(link::Destination::Files)});
    EXPECT_EQ(state.selection(), static_cast<int>(Section::Photos));
    EXPECT_FALSE(state.tabSelectionLocked());
}

TEST_F(RootStateTest, TheClipboardTabIsToldToTheLink) {
    RootState& state = startConnected();
    EXPECT_FALSE(link->clipboard().tabVisible());
    state.selectTab(static_cast<int>(Section::Clipboard));
    EXPECT_TRUE(link->clipboard().tabVisible());
    state.selectTab(static_cast<int>(Section::Files));
    EXPECT_FALSE(link->clipboard().tabVisible());
    // A number outside the sections must leave the selection alone.
    state.selectTab(7);
    EXPECT_EQ(state.selection(), static_cast<int>(Section::Files)) << "no such tab";
}

TEST_F(RootStateTest, TheDesksSetupRequestShowsTheCubeAfterAMomentOnlyWhileActiveAndUnpaired) {
    const struct {
        Phase phase;
        bool presented;
    } cases[] = {{Phase::Active, true}, {Phase::Inactive, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.phase));
        RootState& state = start();
        state.settings().setHasSeenPairingCube(true);
        state.setScenePhase(c.phase);
        Q_EMIT link->setupRequested();
        // The two steps bracket the delay: nothing after 0.3 seconds, and the cube by 0.4 if the
        // scene is active.
        scheduler.advance(0.3);
        EXPECT_FALSE(state.cubePresented());
        scheduler.advance(0.1);
        EXPECT_EQ(state.cubePresented(), c.presented);
        root.reset();
    }
}

TEST_F(RootStateTest, ForgettingTheDeskDropsItsFailureAndTheCubeAndForgettingHereShowsTheCube) {
    RootState& state = start();
    state.setScenePhase(Phase::Active);
    ASSERT_TRUE(state.cubePresented());

    // The link holds no pairing, so the send fails at once with the alert to show.
    outgoing::OutgoingSend send;
    // Only the link is filled in; the other fields are not needed because the send is turned down
    // before any of them is used.
    send.link = &state.outgoingLink();
    EXPECT_FALSE(state.outgoing().enqueue(std::move(send)));
    EXPECT_EQ(state.transferFailureTitle(), QStringLiteral("Couldn’t send to Mac"));
    EXPECT_FALSE(state.transferFailureMessage().isEmpty());

    // The desk dropped the pairing, so its failure and the cube on screen go. The signal below
    // stands for forgetting on this phone, after which the user is offered the cube to pair again.
    Q_EMIT link->pairingForgotten(QStringLiteral("old"));
    EXPECT_EQ(state.transferFailureTitle(), QString());
    EXPECT_FALSE(state.cubePresented());

    Q_EMIT link->pairingForgottenLocally();
    EXPECT_TRUE(state.cubePresented());
}

TEST_F(RootStateTest, ACubePairingsCompletionLeavesTheCubeToSaveAndATrialKeepsTheScreenAwake) {
    RootState& state = startConnected();
    EXPECT_FALSE(idle.disabled);

    // Set before the signal, so that the completion finds a fresh cube pairing. No cube library is
    // given in this test, so the save stays owed and the flag can be seen.
    link->trial().setPhoneTrial(link::PhoneTrial::freshCubePairing());
    Q_EMIT link->pairingCompleted();
    EXPECT_TRUE(state.settings().pendingPairingCubeSave());

    auto trial = link::PhoneTrial::freshCubePairing();
    trial.stage = link::PhoneTrial::Stage::Sending;
    link->trial().setPhoneTrial(trial);
    EXPECT_TRUE(idle.disabled);
    // The trial is still in its sending stage, so the background alone has to let the screen
    // sleep.
    state.setScenePhase(Phase::Background);
    EXPECT_FALSE(idle.disabled);
}

// The screen stays awake while the other phone's link moves something and while the phone pairing
// view is open, as it does for the desk's transfers; never in the background.
TEST_F(RootStateTest, TheOtherPhonesTransfersAndThePhonePairingViewKeepTheScreenAwake) {
    pairPhonePeer();
    RootState& state = start();
    state.setScenePhase(Phase::Active);
    ASSERT_FALSE(idle.disabled);

    phoneLink->setPreparingLocalTransfer(true);
    EXPECT_TRUE(idle.disabled);
    phoneLink->setPreparingLocalTransfer(false);
    EXPECT_FALSE(idle.disabled);

    CubeFlowState& cube = state.cube().flows().state();
    cube.phonePairingMode = PhonePairingMode::Receiving;
    // The idle timer is pushed a value and does not ask for one, so a direct write to the state
    // needs this call before the timer can follow.
    state.cube().flows().changed();
    EXPECT_TRUE(idle.disabled);
    state.cube().phone().dismissPhonePairing();
    EXPECT_FALSE(idle.disabled);

    // The transfer is left running over the change of phase, which shows that the background
    // outweighs it.
    phoneLink->setPreparingLocalTransfer(true);
    state.setScenePhase(Phase::Background);
    EXPECT_FALSE(idle.disabled);
    phoneLink->setPreparingLocalTransfer(false);
}

TEST_F(RootStateTest, TheNotificationPermissionIsAskedOnlyWhileActiveWithADeskThatUnderstandsNativePush) {
    // Two release builds meet at the version that carries native push.
    desk.bundle().setIdentifier(Bundle::compiledDefaults().identifierOrFallback());
    RootState& state = startConnected();
    ASSERT_TRUE(link->capabilities().nativePush);
    scheduler.advance(3.0);
    EXPECT_EQ(center.prompts, 1);
    EXPECT_TRUE(state.notificationDelegate().authorized());

    state.setScenePhase(Phase::Inactive);
    state.setScenePhase(Phase::Active);
    scheduler.advance(3.0);
    EXPECT_EQ(center.prompts, 2) << "asked again on each activation; the center answers from its status";
}

TEST_F(RootStateTest, TheDeskWithoutNativePushIsNeverAskedFor) {
    startConnected();
    scheduler.advance(3.0);
    EXPECT_EQ(center.prompts, 0);
}

TEST_F(RootStateTest, APulledBackStackBringsItsTabForwardUnlessTheScreenIsCovered) {
    // With the cube shown the screen is covered, so the stack has nowhere visible to fly back to;
    // without it the stack flies back to its tab.
    const struct {
        bool cubeShown;
        bool flownBack;
    } cases[] = {{false, true}, {true, false}};
    pair(); // the desk is away, so the send waits and can be pulled back
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cubeShown);
        RootState& state = start();
        state.settings().setHasSeenPairingCube(true);
        state.setScenePhase(Phase::Active);
        if (c.cubeShown) {
            state.presentPairingCube();
        }
        ASSERT_EQ(state.cubePresented(), c.cubeShown);

        link::TavrinFilePreview stack;
        stack.id = QUuid::createUuid();
        const QUuid card = QUuid::createUuid();
        // Declared outside the send because the reveal callback writes to it; the root is reset at
        // the end of each pass, while this set still exists.
        std::set<QUuid> revealed;
        outgoing::OutgoingSend send;
        send.link = &state.outgoingLink();
        send.tavrin = {[] { return 0.0; }, [](QPointF) {}, [](bool, std::optional<double>) {}};
        send.snapshot = stack;
        send.source = link::Destination::Files;
        send.revealTiles = [&revealed](const std::set<QUuid>& ids) { revealed = ids; };
        // Captures nothing, so the coroutine does not depend on how long the lambda object lives.
        // The desk is away, so the job waits instead of sending.
        send.send = [](outgoing::OutgoingSend::Acknowledge, CancellationToken) -> Task<std::optional<double>> {
            co_return std::nullopt;
        };
        send.completion = [](std::exception_ptr) {};
        ASSERT_TRUE(state.outgoing().enqueue(std::move(send)));

        ASSERT_TRUE(state.outgoing().retract(stack.id, {{card, 0}}, {}, 0));
        // Uncovered, the retraction is under way: Files comes forward and no card is revealed yet.
        // Covered, there is no flight: the selection stays on Photos and the one card is revealed
        // immediately.
        EXPECT_EQ(state.outgoing().retraction().has_value(), c.flownBack);
        EXPECT_EQ(state.selection(), static_cast<int>(c.flownBack ? Section::Files : Section::Photos));
        EXPECT_EQ(revealed, c.flownBack ? std::set<QUuid>{} : std::set<QUuid>{card}) << "finished at once";
        scheduler.advance(0.1); // the cancelled send unwinds
        root.reset();
    }
}

// The user quits while a send waits for the paired desk: the root and the links its queue sends
// through go, while the waiting job's task still holds the queue. The desk coming up afterwards wakes
// nothing that is gone, and the job ends cancelled.
TEST_F(RootStateTest, ASendWaitingWhenTheRootGoesEndsWithItsLinks) {
    pair(); // the desk is away, so the send waits
    RootState& state = start();
    state.settings().setHasSeenPairingCube(true);
    state.setScenePhase(Phase::Active);
    // Two levels: the optional tells whether the completion ran at all, and the pointer inside
    // tells whether it ended with an error. A sent job would leave the optional filled with a null
    // pointer.
    std::optional<std::exception_ptr> ended;
    outgoing::OutgoingSend send;
    send.link = &state.outgoingLink();
    send.tavrin = {[] { return 0.0; }, [](QPointF) {}, [](bool, std::optional<double>) {}};
    send.revealTiles = [](const std::set<QUuid>&) {};
    send.send = [](outgoing::OutgoingSend::Acknowledge, CancellationToken) -> Task<std::optional<double>> {
        co_return std::nullopt;
    };
    send.completion = [&ended](std::exception_ptr error) { ended = error; };
    ASSERT_TRUE(state.outgoing().enqueue(std::move(send)));
    // Gives the queue's task a moment to start and reach the point where it waits for the desk.
    scheduler.advance(0.1);
    ASSERT_EQ(state.outgoing().phase(), outgoing::PhoneOutgoingTransfer::Phase::Waiting);

    root.reset();
    deskLink = desk.makeLink(Role::Mac);
    deskLink->setActive(true);
    scheduler.advance(3.0);
    // The phone's link belongs to the fixture and outlives the root, so it still connects, which
    // is the very event the waiting job was holding out for.
    EXPECT_EQ(link->status(), Status::Connected);
    ASSERT_TRUE(ended) << "the job ended with the root";
    EXPECT_TRUE(*ended) << "cancelled, not sent";
}

// The phone's staged clipboard card dragged all the way to the desk's side and let go; false when the
// drag could not begin.
bool dropClipboardOnTheDesk(link::ClipboardExchange& clipboard) {
    const link::ClipboardContents text{{{QStringLiteral("public.utf8-plain-text"), QByteArray("hello")}}};
    clipboard.stagePhoneClipboard(text, {}, 0);
    // Staging works without a pairing, but the drag does not begin, and the clipboard raises its
    // notice instead.
    if (!clipboard.beginClipboardDrag(link::ClipboardDirection::ToMac)) {
        return false;
    }
    clipboard.moveClipboardDrag(1.0, {0.5, 0.9, 106, 1.35, 2});
    return clipboard.dropClipboardDrag();
}

TEST_F(RootStateTest, ClipboardContentsWaitingForTheDeskAreSpoken) {
    pair(); // the desk is away, so the contents wait
    RootState& state = start();
    state.setScenePhase(Phase::Active);
    state.selectTab(static_cast<int>(Section::Clipboard));
    // The drop is accepted although the desk is not there; the contents are held as waiting rather
    // than refused.
    ASSERT_TRUE(dropClipboardOnTheDesk(link->clipboard()));
    EXPECT_EQ(link->clipboard().activity(), link::ClipboardActivity::Waiting);
    EXPECT_EQ(announcer.announcements().last(), QStringLiteral("Waiting for Mac"));
}

TEST_F(RootStateTest, AClipboardNoticeIsSpokenAndGoesAfterFourSeconds) {
    RootState& unpaired = start();
    unpaired.setScenePhase(Phase::Active);
    unpaired.selectTab(static_cast<int>(Section::Clipboard));
    EXPECT_FALSE(dropClipboardOnTheDesk(link->clipboard())) << "nothing to drop on without a pairing";
    ASSERT_TRUE(link->clipboard().notice());
    EXPECT_EQ(announcer.announcements().last(), QStringLiteral("Pair with your Mac first."));
    // Together 4.1 seconds: the notice must outlast 3.9 and be gone just after four.
    scheduler.advance(3.9);
    EXPECT_TRUE(link->clipboard().notice());
    scheduler.advance(0.2);
    EXPECT_FALSE(link->clipboard().notice());
}

TEST_F(RootStateTest, AnOwedCubeIsSavedOnActivationAndTheFilesNoticeShows) {
    test::TestFolder folder;
    FakePhotos library{scheduler};
    FakeFiles documents{folder};
    library.failsImport = true; // Photos refuses it: the file library keeps it
    cubePhotos = &library;
    cubeFiles = &documents;
    RootState& state = start();
    state.settings().setHasSeenPairingCube(true);
    // Set before the activation, as if an earlier run had paired by cube and ended before saving
    // it.
    state.settings().setPendingPairingCubeSave(true);
    state.setScenePhase(Phase::Active);
    scheduler.advance(2); // the import is refused after a second; the notice lasts four
    EXPECT_EQ(library.imports, 1);
    ASSERT_EQ(documents.published.size(), 1u);
    // The debt is settled once the file library has the cube, even though Photos refused it, so
    // the next activation does not save it again.
    EXPECT_FALSE(state.settings().pendingPairingCubeSave());
    EXPECT_EQ(state.fileNoticeText(), QStringLiteral("Tavrin Cube saved to Files"));
    EXPECT_EQ(state.fileNoticeSymbol(), QStringLiteral("folder"));
    root.reset();
}

} // namespace
} // namespace tavrin::app
