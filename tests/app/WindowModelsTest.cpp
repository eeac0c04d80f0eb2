#include "../pairing/LinkedPhone.h"
#include "AppFakes.h"
#include "ScreenFakes.h"
#include "app/WindowModels.h"
#include "app/models/RootState.h"
#include "link/clipboard/ClipboardContents.h"
#include "link/clipboard/ClipboardExchange.h"
#include "link/core/TavrinLink.h"
#include "outgoing/FakeOutgoingLink.h"
#include "outgoing/PhoneOutgoingTransfer.h"
#include "platform/accessibility/Announcer.h"
#include "platform/dnssd/InProcessRegistry.h"
#include "platform/haptics/NoHapticDevice.h"
#include "platform/haptics/RecordingHapticDevice.h"
#include "support/LinkHarness.h"
#include "support/MemoryNetwork.h"
#include "photos/PhotosTestSupport.h"
#include "session/LinkProblems.h"
#include "support/TestFolder.h"

#include <QCoreApplication>
#include <QFile>
#include <gtest/gtest.h>
#include <memory>

namespace tavrin::app {
namespace {

using namespace fakes;
using photostore::AuthorizationStatus;

// The screens' models over a root whose Photos permission is the window's own.
class WindowModelsTest : public ::testing::Test {
protected:
    WindowModelsTest()
        : link(phone.makeLink(link::Role::Phone)),
          root(RootEnvironment{scheduler, phone.defaults(), phone.keychain(), std::nullopt, access, *link, idle, camera,
                               center, remote, opener, announcer, nullptr, {}, false}),
          models(root, device, environment, services()) {
        root.setScenePhase(RootState::Phase::Active);
    }

    ManualScheduler scheduler;
    link::test::MemoryNetwork network{scheduler};
    link::test::Device phone{scheduler, network, QStringLiteral("Ana’s phone")};
    // The root's services; the window's own permission stands in for the defaults' one.
    accessibility::Announcer announcer;
    RecordingUrlOpener opener;
    notifications::NoRemoteNotifications remote;
    FakeCenter center{scheduler};
    FakeCamera camera{scheduler};
    FakeIdleTimer idle;
    test::FixedPhotoAuthorization photos{AuthorizationStatus::Authorized};
    test::AuthorizationPhotoAccess access{photos};
    haptics::NoHapticDevice haptics;
    std::unique_ptr<link::TavrinLink> link;
    RootState root;
    ui::DeviceProfile device{ui::PhoneProfile::midSizePhone()};
    ui::Environment environment;
    // Camera photos go nowhere here: no photo store, drafts in a folder of the test's own.
    tavrin::test::TestFolder support;
    pasteboard::MemoryPasteboard pasteboard;
    WindowServices services() { return {photos, opener, haptics, {[] { return nullptr; }, support.path()}, pasteboard}; }
    // The services over `library`, whose user lets the application read and add photos, with the tab's
    // caches in `container`.
    WindowServices servicesOver(photos::test::Library& library, const AppContainer& container) {
        library.setStatus(photostore::AccessLevel::ReadWrite, AuthorizationStatus::Authorized);
        library.setStatus(photostore::AccessLevel::AddOnly, AuthorizationStatus::Authorized);
        WindowServices over = services();
        over.captures.store = [&library] { return library.app.get(); };
        over.container = &container;
        return over;
    }
    WindowModels models;

    struct WithPhonePeer;
    struct WithDesk;
    struct OfferedHere;
};

TEST_F(WindowModelsTest, ArrivalsCountAsLandedOnTheNextTurnSoTheTabsStayFree) {
    link::PreviewArrival file;
    file.preview.id = QUuid::createUuid();
    file.destination = link::Destination::Files;
    Q_EMIT link->batches({file});
    EXPECT_TRUE(root.tabs().tabSelectionLocked());
    QCoreApplication::processEvents();
    EXPECT_TRUE(root.tabs().fileArrivals().empty());
    scheduler.advance(2.0); // the landing's receipt closes, and the incoming light with it
    EXPECT_FALSE(root.tabs().tabSelectionLocked());
    models.tabs().selectTab(int(Section::Clipboard));
    EXPECT_EQ(root.tabs().selection(), Section::Clipboard);
}

// The tabs' lock ends with the last thing that held it, here the incoming light closing after the file
// landed: the tab bar hears that it is free, or it would stay disabled and no tap would reach it again.
TEST_F(WindowModelsTest, TheTabBarHearsTheLockEndWhateverHeldItLast) {
    TabsView& tabs = models.tabs();
    std::vector<bool> heard;
    QObject::connect(&tabs, &TabsView::changed, [&] { heard.push_back(tabs.locked()); });
    models.surfaces().macModel().incomingVisibilityChanged(true);
    link::PreviewArrival file;
    file.preview.id = QUuid::createUuid();
    file.destination = link::Destination::Files;
    Q_EMIT link->batches({file});
    QCoreApplication::processEvents();
    ASSERT_TRUE(root.tabs().fileArrivals().empty());
    ASSERT_TRUE(tabs.locked()) << "the light still holds the tabs";
    ASSERT_FALSE(heard.empty());
    EXPECT_TRUE(heard.back());

    models.surfaces().macModel().incomingVisibilityChanged(false);
    EXPECT_FALSE(tabs.locked());
    EXPECT_FALSE(heard.back()) << "the tab bar was last told the tabs are locked";
}

// The desk sends a file without a drag preview: the file opens the desk's edge, its landing shows the
// green receipt there, and once that has closed the light is gone, the window draws nothing more and
// the tabs are free again.
TEST_F(WindowModelsTest, AFileReceivedWithoutAPreviewLandsOnTheDesksEdgeAndItsLightCloses) {
    surface::SurfaceModel& desk = models.surfaces().macModel();
    Q_EMIT link->receiving(link::Destination::Files);
    Q_EMIT link->receptionEvent(link::FileReception::started(std::nullopt));
    ASSERT_TRUE(desk.incoming().run());
    EXPECT_TRUE(root.tabs().tabSelectionLocked()) << "the incoming light holds the tabs";
    root.tabs().setVisibleSection(Section::Files);

    link::PreviewArrival file;
    file.preview.id = QUuid::createUuid();
    file.destination = link::Destination::Files;
    file.startsAt = scheduler.clock().mediaTime() + 0.3;
    Q_EMIT link->receptionEvent(
        link::FileReception::saved(QStringLiteral("notes.txt"), link::Destination::Files, {}, file.startsAt, true));
    Q_EMIT link->batches({file});
    QCoreApplication::processEvents();
    ASSERT_TRUE(desk.incoming().confirmation()) << "the landing shows its receipt on the desk's edge";
    EXPECT_EQ(desk.incoming().confirmation()->holdUntil, file.startsAt);
    EXPECT_FALSE(models.surfaces().phoneModel().incoming().confirmation());

    scheduler.advance(3.0);
    EXPECT_FALSE(desk.incoming().run());
    EXPECT_FALSE(desk.isAnimating());
    EXPECT_FALSE(root.tabs().tabSelectionLocked());
    models.tabs().selectTab(int(Section::Clipboard));
    EXPECT_EQ(root.tabs().selection(), Section::Clipboard);
}

// A tab had begun landing an arrival when the arrivals were dropped (Photos withdrawn): nothing will
// land it, so its receipt closes rather than holding the light open for good.
TEST_F(WindowModelsTest, AReceiptHeldOpenForArrivalsTheTabsDroppedCloses) {
    surface::SurfaceModel& desk = models.surfaces().macModel();
    link::PreviewArrival file;
    file.preview.id = QUuid::createUuid();
    file.destination = link::Destination::Files;
    Q_EMIT link->batches({file});
    desk.controls().beginArrival(scheduler.clock().mediaTime());
    ASSERT_TRUE(desk.incoming().pendingArrival());

    photos.set(AuthorizationStatus::Denied);
    models.refreshPhotoAccess();
    EXPECT_TRUE(root.tabs().fileArrivals().empty());
    EXPECT_FALSE(desk.incoming().pendingArrival());
    scheduler.advance(2.0);
    EXPECT_FALSE(desk.incoming().confirmation());
    EXPECT_FALSE(desk.incoming().run());
}

// The chip names the peer of the queue's first job: when that job changes while the queue keeps
// waiting, the chip says so.
TEST_F(WindowModelsTest, TheStatusChipFollowsTheQueuesFirstJob) {
    outgoing::FakeOutgoingLink desk(QStringLiteral("desk-A"));
    outgoing::FakeOutgoingLink otherPhone(QStringLiteral("phone-B"));
    for (outgoing::FakeOutgoingLink* away : {&desk, &otherPhone}) {
        away->setStatus(link::Status::Disconnected); // paired and away: the sends wait
    }
    const auto send = [&](outgoing::OutgoingLink& to, bool toPhone) {
        outgoing::OutgoingSend job;
        job.link = &to;
        job.toPhone = toPhone;
        job.tavrin = {[this] { return scheduler.clock().mediaTime(); }, [](QPointF) {}, [](bool, std::optional<double>) {}};
        job.revealTiles = [](const std::set<QUuid>&) {};
        job.send = [](outgoing::OutgoingSend::Acknowledge, CancellationToken) -> Task<std::optional<double>> {
            co_return std::nullopt;
        };
        job.completion = [](std::exception_ptr) {};
        ASSERT_TRUE(root.outgoing().enqueue(std::move(job)));
    };
    send(desk, false);
    send(otherPhone, true);
    scheduler.advance(0.1);
    FooterView& footer = models.footer();
    ASSERT_EQ(footer.chipText(), QStringLiteral("Waiting for Mac"));
    QString shown = footer.chipText(); // what the window last drew
    QObject::connect(&footer, &FooterView::changed, &footer, [&] { shown = footer.chipText(); });

    root.outgoing().cancel(std::nullopt); // the send to the desk
    scheduler.advance(0.1);
    ASSERT_EQ(root.outgoing().phase(), outgoing::PhoneOutgoingTransfer::Phase::Waiting);
    EXPECT_EQ(shown, QStringLiteral("Waiting for iPhone"));
    root.outgoing().cancel(otherPhone, true);
    scheduler.advance(0.1);
}

TEST_F(WindowModelsTest, TheWindowTakesTheChosenAppearanceAndPhotosStaysDark) {
    EXPECT_FALSE(models.themedEnvironment().dark());
    EXPECT_TRUE(models.darkEnvironment().dark());
    phone.defaults().set(QStringLiteral("appearance"), QStringLiteral("dark"));
    root.setScenePhase(RootState::Phase::Inactive);
    root.setScenePhase(RootState::Phase::Active);
    EXPECT_TRUE(models.themedEnvironment().dark());
    phone.defaults().set(QStringLiteral("appearance"), QStringLiteral("auto"));
    root.setScenePhase(RootState::Phase::Inactive);
    root.setScenePhase(RootState::Phase::Active);
    EXPECT_FALSE(models.themedEnvironment().dark()) << "auto follows the system, which is light here";
}

TEST_F(WindowModelsTest, WithdrawnPhotosAccessShowsTheAccessScreenAndTheBadgeOpensTheCube) {
    root.closePairing(); // the first activation offered the cube
    EXPECT_FALSE(root.cubePresented());
    models.badge().press();
    EXPECT_TRUE(root.cubePresented());
    EXPECT_TRUE(models.tabs().pairingCovers());
    EXPECT_EQ(models.badge().content(), BadgeView::Content::CloseButton);
    models.badge().press();
    EXPECT_FALSE(root.cubePresented());

    photos.set(AuthorizationStatus::Denied);
    models.refreshPhotoAccess();
    EXPECT_FALSE(models.photoAccess().usable());
    EXPECT_FALSE(root.photosUsable());
    models.badge().press();
    EXPECT_FALSE(root.cubePresented()) << "no cube without Photos";
}

// The camera's photo goes from the cover through the root to the Photos tab's intake, which takes it
// at once; here the library is not open, so the photo waits for it and nothing is said.
TEST_F(WindowModelsTest, ATakenPhotoReachesThePhotosTabsIntakeAndTheRootLetsItGo) {
    camera.status = camera::CameraAuthorization::authorized;
    models.tabs().selectTab(int(Section::Photos));
    models.camera().requestCamera();
    ASSERT_TRUE(models.camera().presented());
    QImage photo(4, 4, QImage::Format_RGB32);
    photo.fill(Qt::red);
    models.camera().session()->captured(photo);
    EXPECT_FALSE(models.camera().presented());
    QCoreApplication::processEvents(); // the cover goes, then the photo is handed on
    EXPECT_FALSE(root.camera().capture()) << "handled by the tab";
    EXPECT_EQ(root.tabs().selection(), Section::Photos);
    EXPECT_EQ(models.captures().slots().size(), 1U);
    EXPECT_TRUE(models.captures().saving());
    EXPECT_EQ(models.captures().issue(), QString());
}

// The Photos tab holds the library's changes back while the desktop sends, and lets them go when the
// reception ends or the scene goes to the background, whichever comes first.
TEST_F(WindowModelsTest, ThePhotosTabHoldsLibraryChangesWhileItemsArriveUntilTheSceneLeaves) {
    photos::test::Library library;
    tavrin::test::TestFolder data;
    const AppContainer container = *AppContainer::open(data.path());
    WindowModels window(root, device, environment, servicesOver(library, container));
    ASSERT_NE(window.gallery(), nullptr);
    ASSERT_TRUE(tavrin::test::runEventLoopUntil([&] { return window.gallery()->photos() != nullptr; }));
    photos::TavrinPhotos& model = *window.gallery()->photos();

    Q_EMIT link->receptionEvent(link::FileReception::started(std::nullopt));
    EXPECT_TRUE(model.defersLibraryUpdates());
    Q_EMIT link->receptionEvent(link::FileReception::interrupted());
    EXPECT_FALSE(model.defersLibraryUpdates());

    Q_EMIT link->receptionEvent(link::FileReception::started(std::nullopt));
    environment.setScenePhase(ui::Environment::ScenePhase::Background);
    EXPECT_FALSE(model.defersLibraryUpdates()) << "the background lets the held changes go";
    environment.setScenePhase(ui::Environment::ScenePhase::Active);
}

// A photo taken while items arrive shows as its placeholder, then as itself, although the library's
// new list is held back, and is never reported missing.
TEST_F(WindowModelsTest, APhotoTakenWhileItemsArriveShowsWithoutWaitingForTheReception) {
    photos::test::Library library;
    tavrin::test::TestFolder data;
    const AppContainer container = *AppContainer::open(data.path());
    WindowModels window(root, device, environment, servicesOver(library, container));
    ASSERT_TRUE(tavrin::test::runEventLoopUntil(
        [&] { return window.gallery()->photos() != nullptr && window.gallery()->photos()->assets().result(); }));
    photos::TavrinPhotos& model = *window.gallery()->photos();

    Q_EMIT link->receptionEvent(link::FileReception::started(std::nullopt));
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::magenta);
    ASSERT_TRUE(window.captures().accept({QUuid::createUuid(), image}));
    EXPECT_EQ(window.captures().slots().size(), 1U);
    ASSERT_TRUE(tavrin::test::runEventLoopUntil([&] {
        scheduler.advance(0.01);
        return !window.captures().saving();
    }));
    EXPECT_EQ(window.captures().issue(), QString());
    EXPECT_EQ(model.assetCount(), 1) << "the photo shows while the reception goes on";
    EXPECT_TRUE(window.captures().slots().empty());
    EXPECT_TRUE(model.defersLibraryUpdates());
    Q_EMIT link->receptionEvent(link::FileReception::interrupted());
    ASSERT_TRUE(tavrin::test::runEventLoopUntil([&] { return model.isSettled(); }));
    EXPECT_EQ(model.assetCount(), 1);
}

// A drag over the desktop edge's bottom target, on any tab, sinks the tab bar 32 points and fades it
// out over 0.22 s, inert meanwhile; as the drag leaves the target the bar comes back the same way.
TEST_F(WindowModelsTest, TheTabBarSinksAwayWhileADragUsesTheBottomTarget) {
    for (const Section section : {Section::Photos, Section::Files, Section::Clipboard}) {
        root.tabs().setSelection(section);
        models.tabs().tabShown(int(section));
        const surface::TavrinControls controls = models.surfaces().macModel().controls();
        controls.trackBottom(0.5);
        scheduler.advance(ChromeMotion::kBurnMoveSeconds / 2);
        EXPECT_GT(models.tabs().tabBarOffset(), 4) << int(section);
        EXPECT_LT(models.tabs().tabBarOffset(), 28) << int(section);
        EXPECT_FALSE(models.tabs().tabBarInteractive());
        scheduler.advance(ChromeMotion::kBurnMoveSeconds);
        EXPECT_EQ(models.tabs().tabBarOffset(), 32) << int(section);
        EXPECT_EQ(models.tabs().tabBarOpacity(), 0) << int(section);

        controls.trackBottom(std::nullopt);
        scheduler.advance(2);
        EXPECT_EQ(models.tabs().tabBarOffset(), 0) << int(section);
        EXPECT_EQ(models.tabs().tabBarOpacity(), 1) << int(section);
        EXPECT_TRUE(models.tabs().tabBarInteractive());
    }
}

// A draft an earlier run left is taken in as soon as the Photos tab is on screen; without a library
// it waits for one, its draft kept, and nothing is said.
TEST_F(WindowModelsTest, DraftsLeftOnDiskAreSavedAgainOnceTheWorkspaceShows) {
    photos::CameraDraftDisk drafts(support.path());
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::blue);
    const photos::TavrinCapture left{QUuid::createUuid(), image};
    ASSERT_FALSE(photos::test::finish(drafts.store(left)).error);
    auto window = std::make_unique<WindowModels>(root, device, environment, services());
    ASSERT_TRUE(tavrin::test::runEventLoopUntil([&] { return window->captures().slots().size() == 1; }));
    EXPECT_TRUE(window->captures().saving());
    EXPECT_EQ(window->captures().issue(), QString());
    EXPECT_TRUE(QFile::exists(drafts.draftPath(left.id)));
}

// The Photos tab starts afresh each time it shows again: a save that failed while Photos went away
// leaves no stale alert, and its draft is saved once Photos is back.
TEST_F(WindowModelsTest, APhotoWhoseSaveFailedIsSavedOnceThePhotosTabShowsAgain) {
    photos::test::Library library;
    const auto allowAdding = [&](AuthorizationStatus status) {
        library.setStatus(photostore::AccessLevel::ReadWrite, status);
        library.setStatus(photostore::AccessLevel::AddOnly, status);
    };
    const auto libraryCount = [&] {
        return photos::test::waitFor<photostore::FetchResultRef>([&](auto done) {
                   library.owner->fetchAssets(photostore::FetchOptions{}, std::move(done));
               })->count();
    };
    WindowModels window(root, device, environment,
                        {photos, opener, haptics, {[&library] { return library.app.get(); }, support.path()}, pasteboard});
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::yellow);
    const photos::TavrinCapture taken{QUuid::createUuid(), image};

    allowAdding(AuthorizationStatus::Denied);
    ASSERT_TRUE(window.captures().accept(taken));
    ASSERT_TRUE(tavrin::test::runEventLoopUntil([&] { return !window.captures().saving(); }));
    ASSERT_FALSE(window.captures().issue().isEmpty());
    photos.set(AuthorizationStatus::Denied);
    window.refreshPhotoAccess();
    EXPECT_EQ(window.captures().issue(), QString()) << "the alert went with the tab";

    allowAdding(AuthorizationStatus::Authorized);
    photos.set(AuthorizationStatus::Authorized);
    window.refreshPhotoAccess();
    ASSERT_TRUE(tavrin::test::runEventLoopUntil([&] { return libraryCount() == 1; })) << "the draft was not saved";
    ASSERT_TRUE(tavrin::test::runEventLoopUntil([&] { return !window.captures().saving(); }));
    EXPECT_FALSE(QFile::exists(photos::CameraDraftDisk(support.path()).draftPath(taken.id)));
    EXPECT_EQ(window.captures().issue(), QString());

    // Once more away and back: the saved photo still counts as taken, so it is never saved again.
    photos.set(AuthorizationStatus::Denied);
    window.refreshPhotoAccess();
    photos.set(AuthorizationStatus::Authorized);
    window.refreshPhotoAccess();
    EXPECT_FALSE(window.captures().accept(taken));
    EXPECT_FALSE(window.captures().saving());
}

// A save still running when Photos goes away fails only afterwards: the tab is gone by then, so its
// alert does not wait for the tab to come back, and the photo is saved once it does.
TEST_F(WindowModelsTest, ASaveThatFailsAfterPhotosWentAwayLeavesNoAlertForItsReturn) {
    photos::test::Library library;
    library.setStatus(photostore::AccessLevel::ReadWrite, AuthorizationStatus::Denied);
    library.setStatus(photostore::AccessLevel::AddOnly, AuthorizationStatus::Denied);
    WindowModels window(root, device, environment,
                        {photos, opener, haptics, {[&library] { return library.app.get(); }, support.path()}, pasteboard});
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::green);
    const photos::TavrinCapture taken{QUuid::createUuid(), image};

    ASSERT_TRUE(window.captures().accept(taken));
    ASSERT_TRUE(window.captures().saving());
    photos.set(AuthorizationStatus::Denied);
    window.refreshPhotoAccess();
    ASSERT_TRUE(tavrin::test::runEventLoopUntil([&] { return !window.captures().saving(); }));

    library.setStatus(photostore::AccessLevel::ReadWrite, AuthorizationStatus::Authorized);
    library.setStatus(photostore::AccessLevel::AddOnly, AuthorizationStatus::Authorized);
    photos.set(AuthorizationStatus::Authorized);
    window.refreshPhotoAccess();
    EXPECT_EQ(window.captures().issue(), QString()) << "the Photos tab came back with the old alert";
    ASSERT_TRUE(tavrin::test::runEventLoopUntil([&] {
        return !QFile::exists(photos::CameraDraftDisk(support.path()).draftPath(taken.id));
    })) << "the draft was not saved";
}

// A window closes before the root and the link it showed: what they report afterwards reaches no
// model of that window, and the window still open keeps following them.
TEST_F(WindowModelsTest, AClosedWindowsModelsHearNothingMoreFromTheRootOrTheLink) {
    auto closed = std::make_unique<WindowModels>(root, device, environment, services());
    link::PreviewArrival file;
    file.preview.id = QUuid::createUuid();
    file.destination = link::Destination::Files;
    Q_EMIT link->batches({file}); // both windows would count it landed on the next turn
    closed.reset();
    QCoreApplication::processEvents();
    EXPECT_TRUE(root.tabs().fileArrivals().empty());
    int heard = 0;
    QObject::connect(&models.footer(), &FooterView::changed, &models.footer(), [&heard] { ++heard; });
    QObject::connect(&models.tabs(), &TabsView::changed, &models.tabs(), [&heard] { ++heard; });
    Q_EMIT link->statusChanged();
    Q_EMIT link->clipboard().dragChanged();
    root.notices().showNotice(QStringLiteral("Saved"), QStringLiteral("folder"));
    models.tabs().selectTab(int(Section::Files));
    root.setScenePhase(RootState::Phase::Inactive);
    EXPECT_GE(heard, 2);
    EXPECT_EQ(root.tabs().selection(), Section::Files);
}

TEST_F(WindowModelsTest, EachEdgeSurfaceReportsItsOwnIncomingLightAndAReceptionShowsItsTab) {
    models.surfaces().phoneModel().incomingVisibilityChanged(true);
    EXPECT_TRUE(root.incomingTavrinVisible(true));
    EXPECT_FALSE(root.incomingTavrinVisible(false));
    models.surfaces().macModel().incomingVisibilityChanged(true);
    models.surfaces().phoneModel().incomingVisibilityChanged(false);
    EXPECT_TRUE(root.incomingTavrinVisible(false));
    EXPECT_FALSE(root.incomingTavrinVisible(true));
    models.surfaces().macModel().incomingVisibilityChanged(false);

    models.surfaces().macModel().incomingTabRequested(link::Destination::Files);
    EXPECT_EQ(root.tabs().selection(), Section::Files);
    models.surfaces().phoneModel().incomingTabRequested(link::Destination::Photos);
    EXPECT_EQ(root.tabs().selection(), Section::Photos);
}

// The window's reduce-motion setting reaches the root's cube: a flight taken back the moment it began
// is already parked with reduced motion, and still where it was released without.
TEST_F(WindowModelsTest, TheCubeFollowsTheWindowsReduceMotionSetting) {
    const QPointF released(40, 300);
    for (const bool reduced : {true, false, true}) {
        SCOPED_TRACE(reduced);
        environment.setReduceMotion(reduced);
        PairingCubeFlight flight;
        flight.id = QUuid::createUuid();
        flight.releaseCenter = released;
        flight.parkingCenter = QPointF(200, 600);
        flight.width = 215;
        flight.releasedAt = scheduler.clock().mediaTime();
        root.cube().flows().state().incomingPairingCube = IncomingPairingCube{QByteArray(32, 'c'), flight};
        const auto taken = root.cube().phone().abortPhoneCubeFlight(QByteArray(32, 'c'));
        ASSERT_TRUE(taken);
        EXPECT_EQ(taken->center, reduced ? flight.parkingCenter : released);
    }
}

// The phone pairing view is not drawn yet: while its mode is set the cube screen covers the tabs, and
// the badge's close button ends it, the closing presentation taking no time.
TEST_F(WindowModelsTest, AnOpenPhonePairingViewCoversTheTabsAndTheBadgeClosesIt) {
    root.closePairing(); // the first activation offered the cube
    CubeFlowState& cube = root.cube().flows().state();
    cube.phonePairingMode = PhonePairingMode::Receiving;
    root.cube().flows().changed();
    EXPECT_TRUE(models.tabs().pairingCovers());
    EXPECT_EQ(models.badge().content(), BadgeView::Content::CloseButton);

    models.badge().press();
    EXPECT_TRUE(cube.phonePairingClosing);
    EXPECT_TRUE(models.phoneCube().presented()) << "the view plays its closing presentation";
    scheduler.advance(0.5);
    EXPECT_FALSE(models.phoneCube().presented());
    EXPECT_FALSE(cube.phonePairingMode);
    EXPECT_FALSE(cube.phonePairingClosing);
    EXPECT_FALSE(models.tabs().pairingCovers());
    EXPECT_NE(models.badge().content(), BadgeView::Content::CloseButton);
}

TEST(SurfaceInputsTest, TheTabsDecideReadinessAndWhetherTheLightKeepsBelowTheHeader) {
    struct Case {
        const char* what;
        Section selection;
        std::optional<Section> visible;
        bool viewingPhoto;
        bool pairingCovers;
        SurfaceInputs expected;
    };
    const Case cases[] = {
        {"the selected tab on screen", Section::Files, Section::Files, false, false, {true, true, 140}},
        {"nothing on screen yet", Section::Files, std::nullopt, false, false, {false, true, 140}},
        {"another tab still on screen", Section::Files, Section::Photos, false, false, {false, true, 140}},
        {"a pairing view covers the tabs", Section::Files, Section::Files, false, true, {true, true, std::nullopt}},
        {"the photo viewer is open", Section::Photos, Section::Photos, true, false, {true, true, std::nullopt}},
        {"the viewer flag away from Photos", Section::Clipboard, Section::Clipboard, true, false, {true, true, 140}},
    };
    for (const Case& c : cases) {
        Tabs tabs;
        tabs.selectTab(c.selection);
        tabs.setVisibleSection(c.visible);
        tabs.setViewingPhoto(c.viewingPhoto);
        EXPECT_EQ(surfaceInputs(tabs, c.pairingCovers, 140), c.expected) << c.what;
    }
}

TEST(SurfaceInputsTest, OnlyTheReceivingTabOnScreenIsReadyForIncomingItems) {
    Tabs tabs;
    tabs.selectIncomingTab(link::Destination::Files);
    tabs.setVisibleSection(Section::Photos);
    EXPECT_FALSE(surfaceInputs(tabs, false, 0).incomingTabReady) << "the Files tab is not on screen yet";
    tabs.setVisibleSection(Section::Files);
    EXPECT_TRUE(surfaceInputs(tabs, false, 0).incomingTabReady);
    tabs.selectTab(Section::Clipboard);
    EXPECT_FALSE(surfaceInputs(tabs, false, 0).incomingTabReady) << "another tab is selected";
}

// A second root and its screens' models over the same desktop link, given a paired phone-peer link.
struct WindowModelsTest::WithPhonePeer {
    explicit WithPhonePeer(WindowModelsTest& t)
        : phoneLink((t.phone.storePairing(link::Role::Phone, link::test::kTestCode, true),
                     t.phone.makeLink(link::Role::Phone, false, true))),
          peer{*phoneLink, t.network, QStringLiteral("Ana’s phone")},
          root(RootEnvironment{t.scheduler, t.phone.defaults(), t.phone.keychain(), std::nullopt, t.access, *t.link,
                               t.idle, t.camera, t.center, t.remote, t.opener, t.announcer, nullptr, {}, false,
                               nullptr, nullptr, &peer}),
          models(root, t.device, t.environment, t.services()) {
        root.setScenePhase(RootState::Phase::Active);
    }

    std::unique_ptr<link::TavrinLink> phoneLink;
    PhonePeerLink peer;
    RootState root;
    WindowModels models;
};

// A root paired with a connected desk, its window's haptics recorded.
struct WindowModelsTest::WithDesk {
    explicit WithDesk(WindowModelsTest& t)
        : desk(t.scheduler, t.network, QStringLiteral("Studio Mac")),
          deskLink((t.phone.storePairing(link::Role::Phone, link::test::kTestCode),
                    desk.storePairing(link::Role::Mac, link::test::kTestCode), desk.makeLink(link::Role::Mac))),
          phoneLink(t.phone.makeLink(link::Role::Phone)),
          root(RootEnvironment{t.scheduler, t.phone.defaults(), t.phone.keychain(), std::nullopt, t.access, *phoneLink,
                               t.idle, t.camera, t.center, t.remote, t.opener, t.announcer, nullptr, {}, false}),
          models(root, t.device, t.environment, {t.photos, t.opener, haptics, {[] { return nullptr; }, t.support.path()}, t.pasteboard}) {
        deskLink->setActive(true);
        root.setScenePhase(RootState::Phase::Active);
        t.scheduler.advance(3.0);
    }

    link::test::Device desk;
    std::unique_ptr<link::TavrinLink> deskLink;
    std::unique_ptr<link::TavrinLink> phoneLink;
    haptics::RecordingHapticDevice haptics;
    RootState root;
    WindowModels models;
};

// A clipboard notice is felt once, when it appears: here the drop's rigid impact, as the dropped card
// is still let go on the edge.
TEST_F(WindowModelsTest, ANewClipboardNoticeIsFeltOnce) {
    auto owned = std::make_unique<WithDesk>(*this);
    WithDesk& withDesk = *owned;
    RootState& paired = withDesk.root;
    ASSERT_EQ(withDesk.phoneLink->status(), link::Status::Connected);
    paired.selectTab(int(Section::Clipboard));
    link::ClipboardExchange& clipboard = withDesk.phoneLink->clipboard();
    const link::ClipboardContents text{{{QStringLiteral("public.utf8-plain-text"), QByteArray("hello")}}};
    clipboard.stagePhoneClipboard(text, {}, 0);
    ASSERT_TRUE(clipboard.beginClipboardDrag(link::ClipboardDirection::ToMac));
    clipboard.moveClipboardDrag(1.0, {0.5, 0.9, 106, 1.35, 2});
    ASSERT_TRUE(clipboard.dropClipboardDrag());
    withDesk.haptics.clearCalls();
    scheduler.runDue();
    ASSERT_TRUE(clipboard.notice() && clipboard.notice()->success);
    const auto impacts = [&withDesk] {
        std::vector<std::string> felt;
        for (const auto& call : withDesk.haptics.calls()) {
            if (call.starts_with("impact")) {
                felt.push_back(call);
            }
        }
        return felt;
    };
    EXPECT_EQ(impacts(), (std::vector<std::string>{"impact heavy: occurred"}));
    scheduler.advance(1.0); // the notice stays; nothing more is felt for it
    EXPECT_EQ(impacts(), (std::vector<std::string>{"impact heavy: occurred"}));
    owned.reset();
    scheduler.advance(0.1); // the surfaces' cancelled tasks unwind
}

// Each edge feels through a haptic driver of its own: with the desk's pull held in the left edge's drop
// zone and the other phone's held preview in the right edge's for one second, each driver clicks once
// as its light enters and starts its buzz once, instead of one driver taking turns between the two.
TEST_F(WindowModelsTest, EachEdgeFeelsThroughItsOwnHapticDriver) {
    auto owned = std::make_unique<WithDesk>(*this);
    WithDesk& withDesk = *owned;
    WorkspaceSurfaces& surfaces = withDesk.models.surfaces();
    for (surface::SurfaceModel* model : {&surfaces.macModel(), &surfaces.phoneModel()}) {
        model->setGeometry(QRectF(0, 0, 400, 800), QSizeF(400, 800));
        model->appear();
    }
    const auto frames = [&](double seconds) {
        for (double passed = 0; passed < seconds; passed += 1.0 / 60) {
            scheduler.advance(1.0 / 60);
            QCoreApplication::processEvents();
            while (withDesk.haptics.finishEngineStart()) {
            }
        }
    };
    dragTowardThePhone(*withDesk.deskLink, 0.9);
    surfaces.phoneModel().setHeldPreviewPull(0.9);
    withDesk.root.tabs().setVisibleSection(Section::Photos); // the receiving tab shows
    frames(0.5); // both lights reach their drop zones
    // Each edge makes its haptic engine on a thread of its own: the test goes on once both have started.
    ASSERT_TRUE(test::runEventLoopUntil([&] {
        while (withDesk.haptics.finishEngineStart()) {
        }
        const auto calls = withDesk.haptics.calls();
        return std::count_if(calls.begin(), calls.end(),
                             [](const std::string& line) { return line.ends_with(": start"); }) >= 2;
    }));
    ASSERT_TRUE(surfaces.macModel().incoming().run());
    withDesk.haptics.clearCalls();
    dragTowardThePhone(*withDesk.deskLink, std::nullopt);
    surfaces.phoneModel().setHeldPreviewPull(std::nullopt);
    frames(1.0);
    withDesk.haptics.clearCalls();

    dragTowardThePhone(*withDesk.deskLink, 0.9);
    frames(0.1);
    surfaces.phoneModel().setHeldPreviewPull(0.9);
    frames(1.0);
    const auto count = [&](const std::string& part) {
        const auto calls = withDesk.haptics.calls();
        return std::count_if(calls.begin(), calls.end(),
                             [&](const std::string& line) { return line.find(part) != std::string::npos; });
    };
    EXPECT_EQ(count("(transient 1/1"), 2) << "one drop click per edge";
    EXPECT_EQ(count(": start at"), 4) << "each edge's drop click and buzz";
    owned.reset();
    scheduler.advance(0.1); // the surfaces' cancelled tasks unwind
}

// A root with an unpaired phone-peer link and its window, and an unpaired phone nearby whose offered
// cube has opened the receiving view here.
struct WindowModelsTest::OfferedHere {
    explicit OfferedHere(WindowModelsTest& t)
        : scheduler(t.scheduler), phoneLink(t.phone.makeLink(link::Role::Phone, false, true)),
          peer{*phoneLink, t.network, QStringLiteral("Ana’s phone")},
          cy{t.scheduler, t.network, t.network, QStringLiteral("Cy’s phone")},
          root(std::make_unique<RootState>(RootEnvironment{t.scheduler, t.phone.defaults(), t.phone.keychain(),
                                                           std::nullopt, t.access, *t.link, t.idle, t.camera, t.center,
                                                           t.remote, t.opener, t.announcer, nullptr, {}, false,
                                                           nullptr, nullptr, &peer})),
          window(std::make_unique<WindowModels>(*root, t.device, t.environment, t.services())) {
        root->setScenePhase(RootState::Phase::Active);
        root->closePairing(); // the first activation offered the cube
        scheduler.advance(0.01);
        EXPECT_TRUE(cy.pairing.beginNearbyPairing(0.5, std::nullopt, 0.8));
        scheduler.advance(pairing::PhonePeerPairing::kNearbyCollection + 0.01);
    }
    ~OfferedHere() {
        window.reset();
        root.reset();
        scheduler.advance(0.1); // the cancelled tasks unwind
    }
    const CubeFlowState& cube() const { return root->cube().flows().state(); }

    ManualScheduler& scheduler;
    std::unique_ptr<link::TavrinLink> phoneLink;
    PhonePeerLink peer;
    pairing::testing::LinkedPhone cy;
    std::unique_ptr<RootState> root;
    std::unique_ptr<WindowModels> window;
};

// An unpaired phone nearby offers its cube, which opens the receiving view here; closing that view
// declines the offer, so the view stays closed.
TEST_F(WindowModelsTest, ClosingTheReceivingViewDeclinesItsOfferSoItStaysClosed) {
    OfferedHere here(*this);
    ASSERT_EQ(here.cube().phonePairingMode, PhonePairingMode::Receiving);
    EXPECT_TRUE(here.window->tabs().pairingCovers());

    here.root->closePairing();
    QCoreApplication::processEvents();
    scheduler.advance(1.0);
    EXPECT_FALSE(here.cube().phonePairingMode);
    EXPECT_TRUE(here.root->phone()->pairing().offers().empty());
    ASSERT_TRUE(here.cy.pairing.departure());
    EXPECT_EQ(here.cy.pairing.departure()->reason, pairing::DepartureReason::Declined);
}

// The receiving view that stands in for the phone pairing view ends once the offer it was opened for
// is gone, taken back by the other phone or run out, and the screen may sleep again.
TEST_F(WindowModelsTest, TheReceivingViewEndsWhenItsOfferIsGone) {
    for (const bool takenBack : {true, false}) {
        SCOPED_TRACE(takenBack ? "taken back" : "run out");
        OfferedHere here(*this);
        ASSERT_EQ(here.cube().phonePairingMode, PhonePairingMode::Receiving);
        EXPECT_TRUE(idle.disabled);

        if (takenBack) {
            here.cy.pairing.withdrawOffer(std::nullopt);
            scheduler.advance(1.0);
        } else {
            scheduler.advance(pairing::PhonePeerPairing::kOfferLifetime + 1.0);
        }
        QCoreApplication::processEvents();
        ASSERT_TRUE(here.root->phone()->pairing().offers().empty());
        EXPECT_FALSE(here.cube().phonePairingMode);
        EXPECT_FALSE(idle.disabled);
    }
}

TEST_F(WindowModelsTest, TheBadgesPhoneStatusIsThePhonePeerLinkTheRootWasGiven) {
    WithPhonePeer withPhone(*this);
    const auto& phoneLink = withPhone.phoneLink;
    WindowModels& withPhoneModels = withPhone.models;
    ASSERT_NE(phoneLink->status(), link::Status::Unpaired);
    EXPECT_EQ(withPhoneModels.badge().phoneStatus(), int(phoneLink->status()));
    EXPECT_EQ(models.badge().phoneStatus(), int(link::Status::Unpaired)) << "no phone link, nothing paired";
}

TEST_F(WindowModelsTest, TheRightEdgeSurfaceRunsOnThePhonePeerLinkAndTheLeftOnTheDesktopLink) {
    WithPhonePeer withPhone(*this);
    link::TavrinLink& phoneLink = *withPhone.phoneLink;
    WorkspaceSurfaces& surfaces = withPhone.models.surfaces();
    for (surface::SurfaceModel* model : {&surfaces.macModel(), &surfaces.phoneModel()}) {
        model->setGeometry(QRectF(0, 0, 400, 800), QSizeF(400, 800));
        model->appear();
    }

    surface::TavrinControls phoneControls = surfaces.phoneModel().controls();
    phoneControls.beginSending(QPointF(370, 400));
    EXPECT_TRUE(phoneLink.preparingLocalTransfer()) << "a send on the right edge prepares on the phone link";
    EXPECT_FALSE(link->preparingLocalTransfer());
    phoneControls.finish(false, std::nullopt);
    EXPECT_FALSE(phoneLink.preparingLocalTransfer());

    surface::TavrinControls macControls = surfaces.macModel().controls();
    macControls.beginSending(QPointF(30, 400));
    EXPECT_TRUE(link->preparingLocalTransfer());
    EXPECT_FALSE(phoneLink.preparingLocalTransfer()) << "a send on the left edge leaves the phone link alone";
    macControls.finish(false, std::nullopt);

    phoneLink.clipboard().setClipboardTabVisible(true);
    surfaces.phoneModel().controls().trackClipboardPlaceholder(0.5);
    surfaces.macModel().controls().trackClipboardPlaceholder(0.5);
    EXPECT_TRUE(surfaces.phoneModel().clipboard().playback()) << "the phone link's clipboard tab reaches its edge";
    EXPECT_FALSE(surfaces.macModel().clipboard().playback());

    // A send queued to the other phone holds the right edge's tavrin open, not the left one's.
    outgoing::OutgoingLink* phoneQueueLink = withPhone.root.phoneOutgoingLink();
    ASSERT_NE(phoneQueueLink, nullptr);
    outgoing::OutgoingSend send;
    send.link = phoneQueueLink;
    send.toPhone = true;
    send.tavrin = surfaces.phoneModel().controls().sendControls();
    send.revealTiles = [](const std::set<QUuid>&) {};
    send.send = [](outgoing::OutgoingSend::Acknowledge, CancellationToken) -> Task<std::optional<double>> {
        co_return std::nullopt;
    };
    send.completion = [](std::exception_ptr) {};
    ASSERT_TRUE(withPhone.root.outgoing().enqueue(std::move(send)));
    EXPECT_TRUE(surfaces.phoneModel().side().outgoingNeedsTavrin());
    EXPECT_FALSE(surfaces.macModel().side().outgoingNeedsTavrin());
    withPhone.root.outgoing().cancel(*phoneQueueLink, true);
    scheduler.advance(5);
    EXPECT_FALSE(surfaces.phoneModel().side().outgoingNeedsTavrin()) << "the cancelled send lets go of it";
}

TEST_F(WindowModelsTest, LosingPhotosAccessDropsTheSendsToTheOtherPhoneToo) {
    WithPhonePeer withPhone(*this);
    outgoing::OutgoingLink* phoneQueueLink = withPhone.root.phoneOutgoingLink();
    ASSERT_NE(phoneQueueLink, nullptr);
    bool ended = false;
    outgoing::OutgoingSend send;
    send.link = phoneQueueLink;
    send.toPhone = true;
    send.tavrin = withPhone.models.surfaces().phoneModel().controls().sendControls();
    send.revealTiles = [](const std::set<QUuid>&) {};
    send.send = [this](outgoing::OutgoingSend::Acknowledge, CancellationToken token) -> Task<std::optional<double>> {
        co_await sleepFor(scheduler, 100, token);
        co_return std::nullopt;
    };
    send.completion = [&ended](std::exception_ptr) { ended = true; };
    ASSERT_TRUE(withPhone.root.outgoing().enqueue(std::move(send)));
    scheduler.advance(1);
    ASSERT_FALSE(ended) << "the send to the other phone is under way";

    photos.set(AuthorizationStatus::Denied);
    withPhone.root.setScenePhase(RootState::Phase::Inactive);
    scheduler.advance(1);
    EXPECT_TRUE(ended) << "no send outlives the Photos permission, whichever peer it goes to";
}

// The badge says why the desk cannot be reached only while the link is down: a discovery daemon that
// stops under a connected link keeps the link, so the desk's line stays "Ready" without a reason and no
// alert says it cannot be found; once the desk goes, the reason shows, and the connection back clears it.
TEST_F(WindowModelsTest, TheBadgeGivesAReasonOnlyWhileTheLinkIsDown) {
    auto owned = std::make_unique<WithDesk>(*this);
    WithDesk& withDesk = *owned;
    link::TavrinLink& phoneLink = *withDesk.phoneLink;
    ASSERT_EQ(phoneLink.status(), link::Status::Connected);
    dnssd::InProcessRegistry discovery;
    const session::LinkProblems problems(phoneLink, discovery);
    LinkBadgePeers peers(phoneLink, nullptr, {&problems, nullptr});
    animation::FrameClock frames(scheduler);
    BadgeView badge(peers, environment, scheduler, frames, {[] {}, [] {}, [](BadgeMenuItem::Action) {}});
    const QString reason = link::problemText(link::LinkProblem::DiscoveryNotRunning);
    const auto deskDetail = [&badge] { return badge.menu().value(0).toMap().value(QStringLiteral("detail")).toString(); };

    discovery.setAvailability(dnssd::Availability::NotRunning);
    QCoreApplication::processEvents();
    ASSERT_FALSE(problems.current().empty());
    EXPECT_EQ(peers.mac().problem, std::nullopt) << "connected, nothing keeps it from connecting";
    EXPECT_EQ(deskDetail(), QString());
    EXPECT_FALSE(badge.alertShown());

    withDesk.deskLink->setActive(false);
    scheduler.advance(3.0);
    QCoreApplication::processEvents();
    ASSERT_EQ(phoneLink.status(), link::Status::Disconnected);
    EXPECT_EQ(deskDetail(), reason);
    EXPECT_TRUE(badge.alertShown());
    EXPECT_EQ(badge.alertText(), reason);

    withDesk.deskLink->setActive(true);
    scheduler.advance(3.0);
    QCoreApplication::processEvents();
    ASSERT_EQ(phoneLink.status(), link::Status::Connected);
    EXPECT_EQ(deskDetail(), QString());
    EXPECT_FALSE(badge.alertShown());
}

TEST_F(WindowModelsTest, WithoutAPhonePeerLinkTheRightEdgeSendsNothingAnywhere) {
    surface::SurfaceModel& phoneModel = models.surfaces().phoneModel();
    phoneModel.setGeometry(QRectF(0, 0, 400, 800), QSizeF(400, 800));
    phoneModel.appear();
    surface::TavrinControls controls = phoneModel.controls();
    controls.beginSending(QPointF(370, 400));
    EXPECT_FALSE(link->preparingLocalTransfer()) << "the unlinked edge does not reach the desktop link";
    controls.finish(false, std::nullopt);
}

} // namespace
} // namespace tavrin::app
