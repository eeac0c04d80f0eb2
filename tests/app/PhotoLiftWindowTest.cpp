#include "app/PhoneWindow.h"
#include "app/PhotosTabCards.h"
#include "cards/PreviewOverlay.h"
#include "gallery/IncomingLandings.h"
#include "link/transfer/FileSending.h"
#include "storage/LibraryIncomingFileStore.h"
#include "AppFakes.h"
#include "ScreenFakes.h"
#include "app/models/RootState.h"
#include "link/core/TavrinLink.h"
#include "photos/TavrinPhotos.h"
#include "platform/accessibility/Announcer.h"
#include "platform/haptics/NoHapticDevice.h"
#include "platform/pasteboard/MemoryPasteboard.h"
#include "platform/runtime/Async.h"
#include "platform/runtime/SerialExecutor.h"
#include "session/LinkSession.h"
#include "link/connection/NetLinkNetwork.h"
#include "link/support/LinkHarness.h"
#include "platform/dnssd/InProcessRegistry.h"
#include "platform/net/Network.h"
#include "platform/runtime/Clock.h"
#include "support/PrivateBus.h"
#include "support/ShotProbes.h"
#include "support/TestFolder.h"
#include "ui/AccessibleTree.h"
#include "ui/ScreenShooter.h"

#include "app/PhotosTabLift.h"
#include "app/cube/CubeArtwork.h"
#include "app/cube/RootCube.h"
#include "app/models/WorkspaceLayout.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QQuickItem>
#include <set>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QAccessible>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace tavrin;

namespace {

QByteArray digest(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256)
                                          : QByteArray();
}

// The application's window over a phone whose photo library is the session's, linked to a paired desktop
// on an in-memory network in real time.
struct PhotoLiftWindowTest : ::testing::Test {
    void SetUp() override {
        qputenv("TAVRIN_DNSSD_BACKEND", "in-process");
        phoneOpened = session::LinkSession::open(
            {link::Role::Phone, false, phoneFolder.path(), QStringLiteral("Ana phone"), std::nullopt, false},
            pasteboard);
        ASSERT_TRUE(phoneOpened.session) << phoneOpened.error.toStdString();
        ASSERT_TRUE(test::runEventLoopUntil([this] { return phoneOpened.session->librariesReady(); }));
        phoneDevice = std::make_unique<link::test::Device>(scheduler, linkNetwork, QStringLiteral("Ana phone"));
        deskDevice = std::make_unique<link::test::Device>(scheduler, linkNetwork, QStringLiteral("Studio desk"));
        deskDevice->bundle().setIdentifier(QStringLiteral("local.tavrin.desktop"));
        phoneDevice->storePairing(link::Role::Phone, link::test::kTestCode);
        // As after an earlier run: the first start's pairing cube would cover the tabs.
        phoneDevice->defaults().set(QStringLiteral("hasSeenPairingCube"), true);
        deskDevice->storePairing(link::Role::Mac, link::test::kTestCode);
        phoneLink = phoneDevice->makeLink(link::Role::Phone);
        deskLink = deskDevice->makeLink(link::Role::Mac);
    }
    void TearDown() override {
        phoneLink.reset();
        deskLink.reset();
    }

    // A new photo in the phone's library: its identifier, and the file it was made from.
    std::pair<QString, QString> addPhoto(const QString& name = QStringLiteral("held.jpg"),
                                         QColor colour = QColor(220, 90, 40)) {
        SerialExecutor& importer = prober;
        QImage picture(1200, 900, QImage::Format_RGB32);
        picture.fill(colour);
        QPainter painter(&picture);
        painter.setBrush(Qt::white);
        painter.drawEllipse(QPointF(600, 300), 150, 150);
        painter.end();
        const QString path = QDir(phoneFolder.path()).filePath(name);
        EXPECT_TRUE(picture.save(path, "JPEG", 90));
        auto& store = *phoneOpened.session->photoStore();
        bool allowed = false;
        store.setAuthorizationStatus(photostore::AccessLevel::AddOnly, photostore::AuthorizationStatus::Authorized);
        store.setAuthorizationStatus(photostore::AccessLevel::ReadWrite, photostore::AuthorizationStatus::Authorized,
                                     [&allowed](std::optional<photostore::PhotoError>) { allowed = true; });
        EXPECT_TRUE(test::runEventLoopUntil([&allowed] { return allowed; }));
        std::optional<QString> id;
        bool done = false;
        detach([](photostore::PhotoStore& into, SerialExecutor& reader, QString from, std::optional<QString>& out,
                  bool& finished) -> Task<> {
            const QString named = QFileInfo(from).fileName();
            out = co_await photos::TavrinPhotos::importMediaIfNeeded(into, reader, from, named);
            finished = true;
        }(store, importer, path, id, done));
        EXPECT_TRUE(test::runEventLoopUntil([&done] { return done; }));
        return {id.value_or(QString()), path};
    }

    test::TestFolder phoneFolder;
    pasteboard::MemoryPasteboard pasteboard;
    session::LinkSession::Opened phoneOpened;
    SystemClock clock;
    dnssd::InProcessRegistry registry;
    net::Network network{&registry};
    QtScheduler scheduler{clock};
    link::NetLinkNetwork linkNetwork{network, registry};
    std::unique_ptr<link::test::Device> phoneDevice;
    std::unique_ptr<link::test::Device> deskDevice;
    std::unique_ptr<storage::LibraryIncomingFileStore> receivedFiles;
    std::unique_ptr<link::TavrinLink> phoneLink;
    std::unique_ptr<link::TavrinLink> deskLink;
    SerialExecutor prober{"window-test-import"};

    // The window over the phone, the hold on the photo's tile, the drag to the left edge and the release.
    void dragToTheDesktop(const QString& assetID, const QString& original);
    // The window over the phone while the desktop sends three photos in one batch.
    void landThreePhotos();
    // The phone's link made again, to keep what it receives in the session's photo and file libraries.
    void receiveIntoTheLibraries() {
        auto& session = *phoneOpened.session;
        receivedFiles = std::make_unique<storage::LibraryIncomingFileStore>(*session.photoStore(), *session.fileLibrary());
        phoneLink.reset();
        phoneDevice->setIncomingFileStore(receivedFiles.get());
        phoneLink = phoneDevice->makeLink(link::Role::Phone);
    }
    // The desktop connected; waits for the phone's link.
    void connectDesk() {
        deskLink->setActive(true);
        ASSERT_TRUE(test::runEventLoopUntil([&] { return phoneLink->status() == link::Status::Connected; }, 30));
    }
    // The tile of a photo once the grid shows it, in window coordinates.
    static std::optional<QRectF> tileOf(gallery::GalleryView& gallery, const QString& assetID, QSizeF window) {
        std::optional<QRectF> tile;
        test::runEventLoopUntil([&] {
            tile = gallery.tiles().frame(assetID, QRectF(QPointF(0, 0), window));
            return tile.has_value() && gallery.showsCells();
        }, 20);
        return tile;
    }
    // The window as the user sees it, kept in the shots folder under this name.
    static QImage grabKept(QQuickWindow& window, const QString& name) {
        const QImage image = window.grabWindow();
        if (const QByteArray shots = qgetenv("TAVRIN_SHOT_FOLDER"); !shots.isEmpty()) {
            ui::ScreenShooter::save(image, QString::fromUtf8(shots), name);
        }
        return image;
    }
    // What the desktop received, by content.
    std::set<QByteArray> received() const {
        const QDir downloads(deskDevice->downloadsFolder());
        std::set<QByteArray> digests;
        for (const QString& name : downloads.entryList(QDir::Files)) {
            digests.insert(digest(downloads.filePath(name)));
        }
        return digests;
    }
};

// The application's window over the test's phone, with the root on its link.
// `store` gives the photo store as the window sees it (by default the session's, open from the start).
struct OnScreen : test::WindowServices {
    explicit OnScreen(PhotoLiftWindowTest& fixture, std::function<photostore::PhotoStore*()> store = {})
        : WindowServices(fixture.scheduler), root({fixture.scheduler,
                                                   fixture.phoneDevice->defaults(),
                                                   fixture.phoneDevice->keychain(),
                                                   std::nullopt,
                                                   access,
                                                   *fixture.phoneLink,
                                                   idle,
                                                   camera,
                                                   center,
                                                   remote,
                                                   opener,
                                                   announcer,
                                                   nullptr,
                                                   {}}),
          phone(root, ui::PhoneProfile::midSizePhone(), test::missingBus(),
                {photos,
                 opener,
                 haptics,
                 {store ? std::move(store) : [&fixture] { return fixture.phoneOpened.session->photoStore(); },
                  fixture.phoneFolder.path()},
                 fixture.pasteboard,
                 &fixture.phoneOpened.session->container()}) {
        phone.models().refreshPhotoAccess();
    }

    app::RootState root;
    app::PhoneWindow phone;
};

// A press, moves in steps and a release of the mouse along a straight line.
void slide(QQuickWindow& window, QPoint from, QPoint to, int steps) {
    QTest::mousePress(&window, Qt::LeftButton, {}, from);
    for (int step = 1; step <= steps; ++step) {
        QTest::mouseMove(&window, from + (to - from) * step / steps, 16);
    }
    QTest::mouseRelease(&window, Qt::LeftButton, {}, to, 16);
}

// The centre of a named item of the window, in window coordinates.
QPoint centreOf(QQuickWindow& window, const char* name) {
    auto* item = window.findChild<QQuickItem*>(QString::fromLatin1(name));
    if (!item) {
        ADD_FAILURE() << "no item named " << name;
        return {};
    }
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

// Clicks the tile of `assetID` and waits until the viewer it opens rests with its chrome; false when it
// does not.
bool openViewerFromTile(OnScreen& screen, const QString& assetID) {
    QQuickWindow& window = *screen.phone.window();
    const auto tile = PhotoLiftWindowTest::tileOf(*screen.phone.models().gallery(), assetID, window.size());
    if (!tile) {
        ADD_FAILURE() << "no tile of " << assetID.toStdString();
        return false;
    }
    QTest::mouseClick(&window, Qt::LeftButton, {}, tile->center().toPoint());
    const viewer::ViewerPresentation& viewer = screen.phone.models().photosLift()->viewer();
    return test::runEventLoopUntil([&viewer] { return viewer.isOpen() && viewer.showsChrome(); }, 5);
}

TEST_F(PhotoLiftWindowTest, AHeldTileDraggedToTheLeftEdgeShowsOnTheDesktopAndArrivesThere) {
    if (!ui::ScreenShooter::canRender()) {
        GTEST_SKIP() << "no display";
    }
    const auto [assetID, original] = addPhoto();
    ASSERT_FALSE(assetID.isEmpty());
    dragToTheDesktop(assetID, original);
    // What the window's models cancelled as they went ends on the next turns.
    for (int turn = 0; turn < 3; ++turn) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Three photos the desktop sends as one batch: each lands in the phone's library, its card flies into
// the tile the photo then shows, and once the batch has landed no card is left over the grid. The
// window is grabbed while the cards wait at the edge, while they land and afterwards.
TEST_F(PhotoLiftWindowTest, ThreePhotosFromTheDesktopLandInTheirTiles) {
    if (!ui::ScreenShooter::canRender()) {
        GTEST_SKIP() << "no display";
    }
    landThreePhotos();
    // What the window's models cancelled as they went ends on the next turns.
    for (int turn = 0; turn < 3; ++turn) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

void PhotoLiftWindowTest::landThreePhotos() {
    addPhoto(); // the library is allowed and holds a photo already
    receiveIntoTheLibraries();

    OnScreen screen(*this);
    app::PhoneWindow& phone = screen.phone;
    app::RootState& root = screen.root;
    QQuickWindow& window = *phone.window();
    connectDesk();
    auto* gallery = phone.models().gallery();
    ASSERT_NE(gallery, nullptr);
    ASSERT_TRUE(test::runEventLoopUntil([&] { return gallery->showsCells(); }, 20));

    auto* cards = qobject_cast<app::PhotosTabCards*>(phone.models().photoCards());
    ASSERT_NE(cards, nullptr);
    auto* overlay = qobject_cast<cards::PreviewOverlay*>(cards->mac());
    // What the landing wrote, and where each card was last drawn before its batch left.
    QHash<QUuid, QRectF> landedAt;
    QObject::connect(&cards->landings(), &gallery::IncomingLandings::landingsChanged, &window, [&] {
        for (auto it = cards->landings().landings().cbegin(); it != cards->landings().landings().cend(); ++it) {
            if (it->frame) {
                landedAt.insert(it.key(), *it->frame);
            }
        }
    });

    const QColor colours[] = {QColor(40, 160, 220), QColor(230, 200, 40), QColor(150, 60, 200)};
    const QDir sources(phoneFolder.path());
    for (int i = 0; i < 3; ++i) {
        QImage picture(800, 600, QImage::Format_RGB32);
        picture.fill(colours[i]);
        ASSERT_TRUE(picture.save(sources.filePath(QStringLiteral("sent-%1.jpg").arg(i)), "JPEG", 92));
    }
    bool sent = false;
    detach([](link::TavrinLink& desk, QDir from, bool& done) -> Task<> {
        for (int i = 0; i < 3; ++i) {
            link::FileSend send;
            send.path = from.filePath(QStringLiteral("sent-%1.jpg").arg(i));
            send.name = QStringLiteral("sent-%1.jpg").arg(i);
            send.final = i == 2;
            co_await desk.sendFile(std::move(send));
        }
        done = true;
    }(*deskLink, sources, sent));

    const auto grab = [&](const QString& name) { return grabKept(window, name); };
    // 1. The cards wait at the left edge.
    ASSERT_TRUE(test::runEventLoopUntil([&] { return overlay->shown(); }, 30));
    const QImage waiting = grab(QStringLiteral("cards-window-arriving"));
    ASSERT_FALSE(overlay->drawn().empty());
    const QPointF first = overlay->drawn().front().geometry.center + gallery->bounds().topLeft();
    EXPECT_NE(waiting.pixelColor((first * window.devicePixelRatio()).toPoint()), QColor(Qt::black))
        << "a card is drawn where the overlay put it";
    // 2. They land.
    ASSERT_TRUE(test::runEventLoopUntil([&] { return !cards->landings().landings().isEmpty(); }, 30));
    grab(QStringLiteral("cards-window-landing"));
    // 3. The batch is gone from the tab and the cards from the grid.
    ASSERT_TRUE(test::runEventLoopUntil([&] { return sent && root.tabs().photoArrivals().empty(); }, 30));
    ASSERT_TRUE(test::runEventLoopUntil([&] { return !overlay->shown(); }, 5));
    ASSERT_EQ(landedAt.size(), 3) << "every card had a tile to land in";
    EXPECT_EQ(gallery->photos()->assetCount(), 4);
    // Each tile where a landing ended shows one of the sent photos once the grid's thumbnails came.
    const auto tilesShowingThePhotos = [&](const QImage& image) {
        int matched = 0;
        for (const QRectF& frame : landedAt) {
            const QColor shown = image.pixelColor((frame.center() * window.devicePixelRatio()).toPoint());
            matched += std::any_of(std::begin(colours), std::end(colours), [&](const QColor& colour) {
                return test::sameColourWithin(shown, colour, 23);
            });
        }
        return matched;
    };
    EXPECT_TRUE(test::runEventLoopUntil([&] { return tilesShowingThePhotos(window.grabWindow()) == 3; }, 20));
    grab(QStringLiteral("cards-window-landed"));
}

// "Take Photo" in the window while the photo library is still opening: the camera's photo is kept (its
// draft written) and nothing is said; once the library has opened it is saved there, and its tile at
// the grid's newest end shows it.
TEST_F(PhotoLiftWindowTest, APhotoTakenWhileTheLibraryOpensIsSavedOnceItHasOpened) {
    if (!ui::ScreenShooter::canRender()) {
        GTEST_SKIP() << "no display";
    }
    addPhoto(); // allowed, with one photo already
    bool opened = false;
    OnScreen screen(*this, [this, &opened] { return opened ? phoneOpened.session->photoStore() : nullptr; });
    screen.camera.status = camera::CameraAuthorization::authorized;
    app::PhoneWindow& phone = screen.phone;
    QQuickWindow& window = *phone.window();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    QQuickItem* button = nullptr;
    ASSERT_TRUE(test::runEventLoopUntil(
        [&] {
            button = window.findChild<QQuickItem*>(QStringLiteral("cameraButton"));
            return button && button->isVisible() && button->isEnabled();
        },
        10));
    QTest::mouseClick(&window, Qt::LeftButton, {},
                      button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint());
    app::CameraCover& cover = phone.models().camera();
    ASSERT_TRUE(test::runEventLoopUntil([&] { return cover.session() != nullptr; }, 10))
        << "the camera showed";
    const QColor green(30, 200, 120);
    QImage taken(640, 480, QImage::Format_RGB32);
    taken.fill(green);
    cover.session()->captured(taken); // as the camera's "Take Photo" hands it
    app::CaptureIntake& intake = phone.models().captures();
    ASSERT_TRUE(test::runEventLoopUntil([&] { return intake.slots().size() == 1; }, 10));
    const QDir drafts(QDir(phoneFolder.path()).filePath(photos::CameraDraftDisk::directoryName));
    EXPECT_TRUE(
        test::runEventLoopUntil([&] { return !drafts.entryList({QStringLiteral("*.plist")}).isEmpty(); }, 10))
        << "its draft keeps it meanwhile";
    test::runEventLoopUntil([] { return false; }, 0.5);
    EXPECT_TRUE(intake.saving());
    EXPECT_EQ(intake.issue(), QString()) << "nothing is wrong: the library is only opening";

    opened = true;
    phone.models().refreshPhotoAccess(); // as the session tells once its libraries are ready
    gallery::GalleryView* gallery = phone.models().gallery();
    ASSERT_TRUE(test::runEventLoopUntil(
        [&] { return !intake.saving() && gallery->photos()->assetCount() == 2; }, 20));
    EXPECT_EQ(intake.issue(), QString());
    EXPECT_TRUE(drafts.entryList({QStringLiteral("*.plist")}).isEmpty())
        << "the draft goes once the library holds it";
    const QString newest = gallery->photos()->assets().identifiers().last();
    const auto tile = tileOf(*gallery, newest, window.size());
    ASSERT_TRUE(tile);
    EXPECT_TRUE(test::runEventLoopUntil(
        [&] {
            const QImage shown = window.grabWindow();
            return test::sameColourWithin(
                shown.pixelColor((tile->center() * window.devicePixelRatio()).toPoint()), green, 23);
        },
        20))
        << "its tile shows it";
}

// A photo the desktop sends while the viewer is open: the viewer closes, so the grid it held still can
// show the photo's tile, and the photo lands there.
TEST_F(PhotoLiftWindowTest, APhotoArrivingWhileTheViewerIsOpenClosesItAndLands) {
    if (!ui::ScreenShooter::canRender()) {
        GTEST_SKIP() << "no display";
    }
    const auto [shown, original] = addPhoto();
    receiveIntoTheLibraries();
    OnScreen screen(*this);
    QQuickWindow& window = *screen.phone.window();
    connectDesk();
    gallery::GalleryView* gallery = screen.phone.models().gallery();
    const auto tile = tileOf(*gallery, shown, window.size());
    ASSERT_TRUE(tile);
    QTest::mouseClick(&window, Qt::LeftButton, {}, tile->center().toPoint());
    viewer::ViewerPresentation& viewer = screen.phone.models().photosLift()->viewer();
    ASSERT_TRUE(test::runEventLoopUntil([&] { return viewer.isOpen() && viewer.showsChrome(); }, 5));

    QImage picture(640, 480, QImage::Format_RGB32);
    picture.fill(QColor(230, 200, 40));
    const QString path = QDir(phoneFolder.path()).filePath(QStringLiteral("arriving.jpg"));
    ASSERT_TRUE(picture.save(path, "JPEG", 92));
    bool sent = false;
    detach([](link::TavrinLink& desk, QString from, bool& done) -> Task<> {
        link::FileSend send;
        send.path = from;
        send.name = QStringLiteral("arriving.jpg");
        co_await desk.sendFile(std::move(send));
        done = true;
    }(*deskLink, path, sent));
    ASSERT_TRUE(test::runEventLoopUntil([&] { return !screen.root.tabs().photoArrivals().empty(); }, 30));
    EXPECT_TRUE(test::runEventLoopUntil([&] { return !viewer.isOpen(); }, 5))
        << "the viewer closes for the arrival";
    ASSERT_TRUE(
        test::runEventLoopUntil([&] { return sent && screen.root.tabs().photoArrivals().empty(); }, 30))
        << "the photo landed";
    EXPECT_EQ(gallery->photos()->assetCount(), 2);
}

TEST_F(PhotoLiftWindowTest, ThreePhotosSelectedInTheViewerAreLiftedTogetherAndArriveOnTheDesktop) {
    if (!ui::ScreenShooter::canRender()) {
        GTEST_SKIP() << "no display";
    }
    std::vector<std::pair<QString, QString>> added;
    for (int i = 0; i < 4; ++i) {
        added.push_back(addPhoto(QStringLiteral("photo-%1.jpg").arg(i), QColor(40 + 50 * i, 90, 200 - 40 * i)));
        ASSERT_FALSE(added.back().first.isEmpty());
    }
    {
        OnScreen screen(*this);
        QQuickWindow& window = *screen.phone.window();
        connectDesk();
        auto* gallery = screen.phone.models().gallery();
        ASSERT_NE(gallery, nullptr);
        const auto tile = tileOf(*gallery, added[0].first, window.size());
        ASSERT_TRUE(tile);

        // A tap opens the viewer on the oldest photo; it is selected, then the next two after a swipe each.
        QTest::mouseClick(&window, Qt::LeftButton, {}, tile->center().toPoint());
        viewer::ViewerPresentation& viewer = screen.phone.models().photosLift()->viewer();
        const auto atRest = [&viewer] { return viewer.isOpen() && viewer.showsChrome(); };
        ASSERT_TRUE(test::runEventLoopUntil(atRest, 5)) << "the viewer did not open";
        const QPoint middle(window.width() / 2, window.height() / 2);
        for (int page = 0; page < 3; ++page) {
            if (page > 0) {
                slide(window, middle + QPoint(120, 0), middle - QPoint(140, 0), 10);
                ASSERT_TRUE(test::runEventLoopUntil([&] {
                    return atRest() && viewer.displayedAsset()->localIdentifier == added[std::size_t(page)].first;
                }, 5)) << "no page " << page;
            }
            QTest::mouseClick(&window, Qt::LeftButton, {}, centreOf(window, "selectPhoto"));
            ASSERT_TRUE(test::runEventLoopUntil([&] { return viewer.selectionNumber() == page + 1; }, 5));
        }

        // A hold on the photo shown lifts the three; dragged to the left edge and let go they are sent.
        QTest::mousePress(&window, Qt::LeftButton, {}, middle);
        auto* layer = screen.phone.models().photoLift();
        ASSERT_TRUE(test::runEventLoopUntil([&] { return layer->property("shown").toBool(); }, 5));
        for (int step = 1; step <= 16; ++step) {
            QTest::mouseMove(&window, QPoint(middle.x() + (6 - middle.x()) * step / 16, middle.y() - step), 30);
        }
        QTest::mouseRelease(&window, Qt::LeftButton, {}, QPoint(6, middle.y() - 16), 30);
        ASSERT_TRUE(test::runEventLoopUntil([&] { return received().size() == 3; }, 30));
        EXPECT_EQ(received(), (std::set<QByteArray>{digest(added[0].second), digest(added[1].second),
                                                     digest(added[2].second)}));
        EXPECT_TRUE(test::runEventLoopUntil([&] { return screen.root.outgoing().jobs().empty(); }, 30));
    }
    for (int turn = 0; turn < 3; ++turn) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

void PhotoLiftWindowTest::dragToTheDesktop(const QString& assetID, const QString& original) {
    OnScreen onScreen(*this);
    app::RootState& root = onScreen.root;
    app::PhoneWindow& phone = onScreen.phone;
    QQuickWindow& window = *phone.window();

    link::TavrinLink& desk = *deskLink;
    std::vector<link::TavrinFilePreview::Pose> poses;
    bool pictured = false;
    QObject::connect(&desk, &link::TavrinLink::remoteFilePreviewChanged, &desk, [&] {
        if (const auto& preview = desk.remoteFilePreview()) {
            poses.push_back(preview->pose);
            pictured = pictured || preview->image.has_value();
        }
    });
    desk.setActive(true);
    ASSERT_TRUE(test::runEventLoopUntil([&] { return phoneLink->status() == link::Status::Connected; }, 30));

    // The photo's tile on screen.
    auto* gallery = phone.models().gallery();
    ASSERT_NE(gallery, nullptr);
    const QRectF screen(QPointF(0, 0), window.size());
    std::optional<QRectF> tile;
    const bool tiled = test::runEventLoopUntil([&] {
        // Its first frame drawn: until then the grid takes no touches.
        tile = gallery->tiles().frame(assetID, screen);
        return tile.has_value() && gallery->showsCells();
    }, 20);
    ASSERT_TRUE(tiled) << "photos " << (gallery->photos() ? gallery->photos()->assetCount() : -1) << " grid "
                       << (gallery->grid() != nullptr) << " overlay " << gallery->overlay() << " cells "
                       << gallery->showsCells() << " settled " << gallery->tiles().settledFrame(assetID).has_value();

    // Hold, drag to the left edge in small steps, let go.
    const QPoint start = tile->center().toPoint();
    QTest::mousePress(&window, Qt::LeftButton, {}, start);
    auto* layer = phone.models().photoLift();
    ASSERT_TRUE(test::runEventLoopUntil([&] { return layer->property("shown").toBool(); }, 5));
    for (int step = 1; step <= 16; ++step) {
        QTest::mouseMove(&window, QPoint(start.x() + (6 - start.x()) * step / 16, start.y() - step), 30);
    }
    // As the user sees it just before letting go: kept in the shots folder.
    if (const QByteArray folder = qgetenv("TAVRIN_SHOT_FOLDER"); !folder.isEmpty()) {
        QTest::qWait(200);
        ui::ScreenShooter::save(window.grabWindow(), QString::fromUtf8(folder), QStringLiteral("lift-window-over-mac"));
    }
    QTest::mouseRelease(&window, Qt::LeftButton, {}, QPoint(6, start.y() - 16), 30);

    // The desktop saw the card come in with its picture, and the original arrives.
    const QDir downloads(deskDevice->downloadsFolder());
    ASSERT_TRUE(test::runEventLoopUntil([&] { return !downloads.entryList(QDir::Files).isEmpty(); }, 30));
    const QStringList received = downloads.entryList(QDir::Files);
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(digest(downloads.filePath(received.front())), digest(original));
    ASSERT_FALSE(poses.empty());
    EXPECT_TRUE(pictured);
    EXPECT_TRUE(std::all_of(poses.begin(), poses.end(), [](const auto& pose) { return pose.isValid(); }));
    EXPECT_GT(poses.back().fraction, poses.front().fraction) << "the card came further in";
    // The send ends with the receipt: the tiles show again.
    EXPECT_TRUE(test::runEventLoopUntil([&] { return root.outgoing().jobs().empty(); }, 30));
    EXPECT_TRUE(phone.models().gallery() != nullptr);
}

} // namespace

namespace {

// Pixels of the cube's violet faces a little below its centre (between its faces' edges), on either side.
bool cubeDrawnAt(const QImage& image, QPointF centre, double scale) {
    const auto violet = [&](QPointF at) {
        const QColor c = image.pixelColor((at * scale).toPoint());
        return c.blue() > 150 && c.green() < 180 && c.red() < 200;
    };
    return violet(centre + QPointF(-25, 18)) && violet(centre + QPointF(25, 18));
}

// A cube taken from the other phone flies over the window from where it was let go to its parking
// place above the tab bar and waits there; once it has been saved and its arrival reaches the Photos
// tab, the tab's card takes it on from where it waits.
TEST_F(PhotoLiftWindowTest, ATakenCubeFliesToItsParkingPlaceWhereThePhotosTabTakesItOn) {
    if (!ui::ScreenShooter::canRender()) {
        GTEST_SKIP() << "no display";
    }
    const QString saved = addPhoto(QStringLiteral("cube.png"), QColor(120, 90, 230)).first;
    OnScreen screen(*this);
    QQuickWindow& window = *screen.phone.window();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto* gallery = screen.phone.models().gallery();
    ASSERT_TRUE(test::runEventLoopUntil([&] { return gallery->showsCells(); }, 20));
    const double scale = window.devicePixelRatio();
    const auto grab = [&](const QString& name) { return grabKept(window, name); };
    const QPointF released(300, 330);
    const QImage before = window.grabWindow();
    EXPECT_FALSE(cubeDrawnAt(before, released, scale));

    screen.root.cube().phone().incomingRelease(QByteArray(32, 'c'), released, app::kCubePoseWidth, -8,
                                               QRectF(QPointF(0, 0), window.size()));
    const auto& incoming = screen.root.cube().flows().state().incomingPairingCube;
    ASSERT_TRUE(incoming);
    const app::PairingCubeFlight flight = incoming->flight;
    // The first frame shows the cube on its flight: where it was let go, or as far along as the time a
    // held-up test took before grabbing it.
    const QImage first = grab(QStringLiteral("cube-window-released"));
    const double grabbedBy = scheduler.clock().mediaTime();
    bool onItsFlight = false;
    for (double t = flight.releasedAt; t <= grabbedBy + 0.005 && !onItsFlight; t += 0.005) {
        const QPointF at = flight.sample(t, false).center;
        onItsFlight = cubeDrawnAt(first, at, scale) && !cubeDrawnAt(before, at, scale);
    }
    EXPECT_TRUE(onItsFlight) << "from where it was let go";
    // The window draws the parked cube on its first frame past the parking time: when the test was held
    // up past it, that frame has yet to come.
    QImage parked;
    EXPECT_TRUE(test::runEventLoopUntil([&] {
        parked = window.grabWindow();
        return scheduler.clock().mediaTime() > flight.releasedAt + app::PairingCubeFlight::kParksAfter &&
               cubeDrawnAt(parked, flight.parkingCenter, scale);
    })) << "at rest above the tab bar";
    grab(QStringLiteral("cube-window-parked"));
    EXPECT_FALSE(cubeDrawnAt(parked, released, scale));

    screen.root.cube().flows().land(app::cubeLanding(app::SavedPairingCube::photos(saved, false), flight.id,
                                                     {0.4, 0.4, app::kCubePoseWidth, 1.15, 0},
                                                     scheduler.clock().mediaTime(), app::kCubeArtwork,
                                                     link::TavrinFilePreview::Edge::Right));
    auto* cards = qobject_cast<app::PhotosTabCards*>(screen.phone.models().photoCards());
    auto* overlay = qobject_cast<cards::PreviewOverlay*>(cards->phone());
    ASSERT_TRUE(test::runEventLoopUntil([&] { return !overlay->drawn().empty(); }, 10));
    EXPECT_EQ(overlay->inputs().cubeFlight, flight) << "the tab's card follows the same flight";
    const QPointF card = overlay->drawn().front().geometry.center + gallery->bounds().topLeft();
    EXPECT_LT(QLineF(card, flight.parkingCenter).length(), 2) << "and starts where the cube waits";
    grab(QStringLiteral("cube-window-taken-on"));
}

} // namespace

// Under the open viewer the grid and the camera row are out of what assistive technologies read; a
// photo lifted out of the viewer shows the grid through it, which is read again while the camera waits
// for the lift; the photo put back, the viewer covers the grid again.
TEST_F(PhotoLiftWindowTest, TheGridIsReadUnderTheViewerOnlyWhileAPhotoLiftedOutOfItShowsTheGrid) {
    if (!ui::ScreenShooter::canRender()) {
        GTEST_SKIP() << "no display";
    }
    const auto added = addPhoto();
    ASSERT_FALSE(added.first.isEmpty());
    OnScreen screen(*this);
    QQuickWindow& window = *screen.phone.window();
    auto* grid = window.findChild<QQuickItem*>(QStringLiteral("galleryGrid"));
    auto* shown = window.findChild<QQuickItem*>(QStringLiteral("photoViewer"));
    ASSERT_TRUE(grid && shown);
    auto& gallery = *screen.phone.models().gallery();
    const auto unread = [](QQuickItem* item) {
        const auto* tree = ui::AccessibleTree::of(item);
        return tree != nullptr && tree->hidden();
    };
    ASSERT_TRUE(test::runEventLoopUntil([&] { return !unread(grid); }, 20)) << "the grid showing its photo is read";

    connectDesk();
    ASSERT_TRUE(openViewerFromTile(screen, added.first)) << "the viewer did not open";
    viewer::ViewerPresentation& viewer = screen.phone.models().photosLift()->viewer();
    EXPECT_TRUE(unread(grid)) << "the grid is read beneath the viewer";
    EXPECT_FALSE(unread(shown));

    const QPoint middle(window.width() / 2, window.height() / 2);
    QTest::mousePress(&window, Qt::LeftButton, {}, middle);
    auto* layer = screen.phone.models().photoLift();
    ASSERT_TRUE(test::runEventLoopUntil([&] { return layer->property("shown").toBool(); }, 5));
    ASSERT_TRUE(test::runEventLoopUntil([&] { return viewer.passesTouchesToGrid(); }, 5));
    EXPECT_FALSE(unread(grid)) << "the grid shows through but is not read";
    EXPECT_TRUE(unread(shown)) << "the viewer is read over the grid it shows";
    EXPECT_FALSE(gallery.cameraEnabled());

    QTest::mouseRelease(&window, Qt::LeftButton, {}, middle, 30);
    ASSERT_TRUE(test::runEventLoopUntil([&] { return !screen.phone.models().photosLift()->controller().lift(); }, 5));
    ASSERT_TRUE(viewer.isOpen());
    EXPECT_TRUE(unread(grid));
    EXPECT_FALSE(unread(shown));
    EXPECT_TRUE(gallery.cameraEnabled());
}

// The viewer's selection button takes its own presses, over the page whose tap selects too: a click
// selects and a second deselects, as its accessible action does, and none of them sends anything.
TEST_F(PhotoLiftWindowTest, TheViewersSelectionButtonSelectsAndDeselectsByPointerAndByItsAction) {
    if (!ui::ScreenShooter::canRender()) {
        GTEST_SKIP() << "no display";
    }
    const auto added = addPhoto();
    ASSERT_FALSE(added.first.isEmpty());
    OnScreen screen(*this);
    QQuickWindow& window = *screen.phone.window();
    connectDesk();
    ASSERT_TRUE(openViewerFromTile(screen, added.first)) << "the viewer did not open";
    viewer::ViewerPresentation& viewer = screen.phone.models().photosLift()->viewer();
    auto* button = window.findChild<QQuickItem*>(QStringLiteral("selectPhoto"));
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(test::runEventLoopUntil([&] { return viewer.showsChrome() && button->opacity() == 1; }, 5))
        << "the viewer's chrome did not come";

    // A click selects, a finger's tap deselects.
    QSignalSpy pressed(button, SIGNAL(toggled()));
    const QPoint centre = centreOf(window, "selectPhoto");
    QTest::mouseClick(&window, Qt::LeftButton, {}, centre);
    ASSERT_TRUE(test::runEventLoopUntil([&] { return viewer.selectionNumber() == 1; }, 5));
    // Ours to delete: the test library leaves the devices it makes to the caller.
    const std::unique_ptr<QPointingDevice> finger(QTest::createTouchDevice());
    QTest::touchEvent(&window, finger.get()).press(0, centre);
    QTest::touchEvent(&window, finger.get()).release(0, centre);
    ASSERT_TRUE(test::runEventLoopUntil([&] { return viewer.selectionNumber() == 0; }, 5));
    EXPECT_EQ(pressed.count(), 2) << "the page took the button's presses";

    QAccessible::setActive(true);
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(button);
    ASSERT_TRUE(node && node->actionInterface());
    EXPECT_EQ(node->text(QAccessible::Name), QStringLiteral("Select photo"));
    node->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QCoreApplication::processEvents();
    EXPECT_EQ(viewer.selectionNumber(), 1);
    EXPECT_EQ(node->text(QAccessible::Name), QStringLiteral("Deselect photo"));
    EXPECT_EQ(node->text(QAccessible::Description), QStringLiteral("Selection 1"));
    node->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QCoreApplication::processEvents();
    EXPECT_EQ(viewer.selectionNumber(), 0);
    QAccessible::setActive(false);

    QTest::qWait(300);
    EXPECT_TRUE(screen.root.outgoing().jobs().empty());
    EXPECT_FALSE(deskLink->remoteFilePreview());
    EXPECT_TRUE(received().empty());
}
