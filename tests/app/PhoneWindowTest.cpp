#include "app/PhoneWindow.h"
#include "app/BadgeView.h"
#include "app/PhotoDeletionPrompt.h"
#include "AppFakes.h"
#include "ScreenFakes.h"
#include "app/models/RootState.h"
#include "app/cube/RootCube.h"
#include "app/models/Theme.h"
#include "clipboardtab/ui/BoardCardView.h"
#include "clipboardtab/ui/ClipboardTabView.h"
#include "cube/ui/PairingCubeScreen.h"
#include "platform/animation/FrameClock.h"
#include "surface/ui/SurfaceView.h"
#include "platform/accessibility/Announcer.h"
#include "platform/dnssd/InProcessRegistry.h"
#include "platform/haptics/NoHapticDevice.h"
#include "platform/pasteboard/MemoryPasteboard.h"
#include "session/LinkSession.h"
#include "support/TestFolder.h"
#include "support/PrivateBus.h"
#include "support/LogCapture.h"
#include "support/AccessibleNames.h"
#include "app/ChangeChain.h"
#include "outgoing/FakeOutgoingLink.h"

#include <QAccessible>
#include <QPainter>
#include <QQmlProperty>
#include <QGuiApplication>
#include <QQuickItem>
#include <QTimer>
#include <QQuickWindow>
#include <QTest>
#include <gtest/gtest.h>

using namespace tavrin;

namespace {

// The application's window over a root on the session, with stand-ins for the system's services. The
// root reads Photos as the session's library grants it, or, with `windowsPermission`, as the window's
// own permission does. `withTabs` gives the window the session's folders and file library, and the
// deletion confirmation, as the application does: the Photos and Files tabs show their libraries.
struct AppWindow : test::WindowServices {
    AppWindow(session::LinkSession& session, const QString& supportFolder, bool windowsPermission, bool withTabs = false)
        : WindowServices(session.scheduler()),
          root({session.scheduler(), session.defaults(), session.keychain(), std::nullopt,
                windowsPermission ? static_cast<const link::PhotoAccess&>(access) : session.photoAccess(),
                session.link(), idle, camera, center, remote, opener, announcer, nullptr, {}}),
          phone(root, ui::PhoneProfile::midSizePhone(), test::missingBus(), services(session, supportFolder, withTabs)) {}

    app::WindowServices services(session::LinkSession& session, const QString& supportFolder, bool withTabs) {
        app::WindowServices services{
            photos, opener, haptics, {[&session] { return session.photoStore(); }, supportFolder}, pasteboard};
        services.linkProblems = {&session.problems(), session.phonePeerProblems()};
        if (withTabs) {
            services.container = &session.container();
            services.fileLibrary = session.fileLibrary();
            services.deletionPrompt = &deletionPrompt;
        }
        return services;
    }

    pasteboard::MemoryPasteboard pasteboard;
    app::PhotoDeletionPrompt deletionPrompt;
    std::vector<bool> deletionAnswers;
    app::RootState root;
    app::PhoneWindow phone;
};

struct PhoneWindowTest : ::testing::Test {
    void SetUp() override {
        // Discovery stays inside the process: no daemon, no network.
        qputenv("TAVRIN_DNSSD_BACKEND", "in-process");
        opened = session::LinkSession::open({link::Role::Phone, false, folder.path(), QStringLiteral("Ana phone"),
                                             std::nullopt, false},
                                            pasteboard);
        ASSERT_TRUE(opened.session) << opened.error.toStdString();
        // The window shows at once as an earlier run left it: the first launch's pairing cube was offered.
        opened.session->defaults().set(QStringLiteral("hasSeenPairingCube"), true);
    }

    test::TestFolder folder;
    pasteboard::MemoryPasteboard pasteboard;
    session::LinkSession::Opened opened;

    // The pairing cube on the window, held, thrown and closed (its test, below).
    void holdThrowAndCloseTheCube();
    // The session again, paired by a code with a desk that is not there.
    void reopenPaired() {
        opened.session.reset();
        opened = session::LinkSession::open({link::Role::Phone, false, folder.path(), QStringLiteral("Ana phone"),
                                             QStringLiteral("0123456789abcdef0123456789abcdef"), false},
                                            pasteboard);
    }
};

TEST_F(PhoneWindowTest, ClosingTheWindowQuitsAndDeactivatesTheLink) {
    link::TavrinLink& link = opened.session->link();
    // The user allowed Photos access on an earlier run: the root and the link read it from the library.
    ASSERT_TRUE(test::runEventLoopUntil([&] { return opened.session->librariesReady(); }));
    bool allowed = false;
    opened.session->photoStore()->setAuthorizationStatus(photostore::AccessLevel::ReadWrite,
                                                         photostore::AuthorizationStatus::Authorized,
                                                         [&](std::optional<photostore::PhotoError>) { allowed = true; });
    ASSERT_TRUE(test::runEventLoopUntil([&] { return allowed; }));
    AppWindow app(*opened.session, folder.path(), false);
    app::PhoneWindow& phone = app.phone;
    ASSERT_TRUE(phone.window());
    EXPECT_EQ(phone.window()->size(), QSize(393, 852));
    EXPECT_TRUE(link.isActive()) << "the shown window's scene runs the link";

    QTimer::singleShot(0, phone.window(), [&] { phone.window()->close(); });
    // Only a bound for a broken build: a working one quits at the close.
    QTimer bound;
    bound.callOnTimeout([] { QGuiApplication::exit(1); });
    bound.start(20000);
    EXPECT_EQ(QGuiApplication::exec(), 0);
    EXPECT_FALSE(link.isActive());
}

// The Photos tab's "Take Photo" opens the cover, whose picker reports at once on a machine without a
// camera, and the cover closes with nothing taken.
TEST_F(PhoneWindowTest, TakePhotoShowsThePickerWhichWithoutACameraClosesAtOnce) {
    AppWindow app(*opened.session, folder.path(), true);
    ASSERT_TRUE(app.phone.window());
    auto* button = app.phone.window()->findChild<QQuickItem*>(QStringLiteral("cameraButton"));
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isVisible());

    app::CameraCover& cover = app.phone.models().camera();
    bool shown = false;
    QObject::connect(&cover, &app::CameraCover::changed, [&] { shown = shown || cover.presented(); });
    app.camera.status = camera::CameraAuthorization::notDetermined;
    QMetaObject::invokeMethod(button, "triggered");
    ASSERT_TRUE(app.root.camera().requesting()) << "the permission is asked";
    app.camera.available = false; // the camera went while it was asked
    ASSERT_TRUE(test::runEventLoopUntil([&] { return shown && !cover.presented(); }));
    QCoreApplication::processEvents();
    EXPECT_FALSE(app.root.camera().capture());
    EXPECT_FALSE(cover.alertShown());
}

} // namespace

namespace {

// The alert card on screen, of the alerts the workspace holds.
QQuickItem* shownAlertCard(QQuickWindow& window) {
    for (QQuickItem* card : window.findChildren<QQuickItem*>(QStringLiteral("alertCard"))) {
        if (card->isVisible()) {
            return card;
        }
    }
    return nullptr;
}

QPoint onCard(QQuickItem& card, qreal x, qreal y) { return card.mapToScene(QPointF(x, y)).toPoint(); }

// Shows the window and waits until it is on screen.
bool exposed(QQuickWindow* window) {
    if (window == nullptr) {
        return false;
    }
    window->show();
    return QTest::qWaitForWindowExposed(window);
}

// Whether the window's scene came to be active. A shown window's scene is active with the focus or
// without it; a test never asks for the focus, which windows of other tests on the same display take
// whenever they like, and whose loss ends a drag (the window ungrabs its pointer).
bool sceneActive(AppWindow& app) {
    return test::runEventLoopUntil([&app] { return app.root.scenePhase() == app::RootState::Phase::Active; });
}

// "Caldrune Lab" covers the window with the demonstration: the cube dragged through the window into
// the left edge is sent, and the close button gives the window back.
TEST_F(PhoneWindowTest, TheDemonstrationCoversTheWindowTakesTheCubeAndClosesWithItsButton) {
    AppWindow app(*opened.session, folder.path(), true);
    QQuickWindow* window = app.phone.window();
    ASSERT_TRUE(exposed(window));
    ASSERT_TRUE(sceneActive(app));
    app.root.closePairing();
    app.root.chooseBadgeAction(static_cast<int>(app::BadgeMenuItem::Action::OpenDemo));
    ASSERT_TRUE(test::runEventLoopUntil([&] {
        auto* close = window->findChild<QQuickItem*>(QStringLiteral("demoClose"));
        return close && close->isVisible();
    }));
    demo::PixelTransferDemoScreen& demo = app.phone.models().pixelTransferDemo();
    ASSERT_TRUE(demo.presented());
    ASSERT_TRUE(demo.dragTargetShown());

    const QPoint centre = demo.dragTarget().center().toPoint();
    QTest::mousePress(window, Qt::LeftButton, {}, centre);
    for (int x = centre.x() - 10; x > 0; x -= 10) {
        QTest::mouseMove(window, QPoint(x, centre.y()));
    }
    QTest::mouseMove(window, QPoint(1, centre.y()));
    ASSERT_TRUE(demo.state().grab);
    EXPECT_TRUE(demo.state().grab->isReady);
    QTest::mouseRelease(window, Qt::LeftButton, {}, QPoint(1, centre.y()));
    EXPECT_TRUE(demo.state().transfer);

    auto* close = window->findChild<QQuickItem*>(QStringLiteral("demoClose"));
    QTest::mouseClick(window, Qt::LeftButton, {}, onCard(*close, close->width() / 2, close->height() / 2));
    EXPECT_FALSE(app.root.pixelTransferDemoPresented());
    ASSERT_TRUE(test::runEventLoopUntil([&] { return !window->findChild<QQuickItem*>(QStringLiteral("demoClose")); }));
    EXPECT_FALSE(demo.presented());
}

// The camera's alert is modal: a tap outside closes it as "OK" does and reaches nothing beneath (here
// the Files tab), a tap on its text leaves it up, and "Open Settings" opens the settings once.
TEST_F(PhoneWindowTest, TheCameraAlertTakesEveryTapOverTheWorkspace) {
    AppWindow app(*opened.session, folder.path(), true);
    QQuickWindow* window = app.phone.window();
    ASSERT_TRUE(window);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    app::CameraCover& cover = app.phone.models().camera();
    app.camera.status = camera::CameraAuthorization::denied;
    const QPoint filesTab(196, 800);
    const auto refuse = [&] {
        app.phone.models().tabs().selectTab(int(app::Section::Photos));
        cover.requestCamera();
        QCoreApplication::processEvents();
        ASSERT_TRUE(cover.alertShown());
        window->grabWindow(); // lays the alert out as its first frame does
    };

    refuse();
    QTest::mouseClick(window, Qt::LeftButton, {}, filesTab);
    EXPECT_FALSE(cover.alertShown()) << "a tap outside closes it";
    EXPECT_EQ(app.root.tabs().selection(), app::Section::Photos) << "and reaches nothing beneath";

    refuse();
    QQuickItem* card = shownAlertCard(*window);
    ASSERT_NE(card, nullptr);
    QTest::mouseClick(window, Qt::LeftButton, {}, onCard(*card, card->width() / 2, 30));
    EXPECT_TRUE(cover.alertShown()) << "a tap on its text is no answer";
    QTest::mouseClick(window, Qt::LeftButton, {}, onCard(*card, card->width() * 3 / 4, card->height() - 22));
    EXPECT_FALSE(cover.alertShown());
    EXPECT_EQ(app.opener.opened, std::vector{urls::settingsUrl()});
    EXPECT_EQ(app.root.tabs().selection(), app::Section::Photos);
}

} // namespace

namespace {

// Each switch of tabs shows the chosen tab and hides the one before without Qt finding a binding
// loop, and the tabs hear the show once: the visible section moves to the selection in one step.
TEST_F(PhoneWindowTest, SwitchingTabsShowsTheChosenTabWithoutABindingLoop) {
    AppWindow app(*opened.session, folder.path(), true);
    ASSERT_TRUE(exposed(app.phone.window()));
    ASSERT_EQ(app.root.tabs().visibleSection(), app::Section::Photos);

    std::vector<std::optional<app::Section>> seen;
    QObject listener;
    app::followChanges(app.root.tabs().onChanged, &listener, [&] {
        if (seen.empty() || seen.back() != app.root.tabs().visibleSection()) {
            seen.push_back(app.root.tabs().visibleSection());
        }
    });
    test::LogCapture log;
    for (const app::Section section : {app::Section::Files, app::Section::Clipboard, app::Section::Photos}) {
        seen.clear();
        app.phone.models().tabs().selectTab(int(section));
        QCoreApplication::processEvents();
        EXPECT_EQ(app.root.tabs().visibleSection(), section);
        EXPECT_EQ(std::count(seen.begin(), seen.end(), section), 1) << "shown once";
    }
    EXPECT_FALSE(log.contains(QStringLiteral("Binding loop"))) << log.lines().join(u'\n').toStdString();
}

} // namespace

namespace {

using test::reachableNames;

// Queues a send to the desktop over `link` that nothing ever runs: it waits while the link is not
// connected, and fails at once while the link holds no pairing: false then. With `snapshot` its cards
// are shown leaving the edge.
bool queueSend(AppWindow& app, outgoing::OutgoingLink& link,
               std::optional<link::TavrinFilePreview> snapshot = std::nullopt) {
    outgoing::OutgoingSend send;
    send.link = &link;
    send.snapshot = std::move(snapshot);
    send.tavrin.release = [] { return 0.0; };
    send.completion = [](std::exception_ptr) {};
    return app.root.outgoing().enqueue(std::move(send));
}

// The alert cards on screen, by title.
std::vector<std::string> shownAlertTitles(QQuickWindow& window) {
    window.grabWindow(); // lays the alerts out as a frame does
    std::vector<std::string> titles;
    for (QQuickItem* card : window.findChildren<QQuickItem*>(QStringLiteral("alertCard"))) {
        if (card->isVisible()) {
            titles.push_back(card->parentItem()->property("title").toString().toStdString());
        }
    }
    return titles;
}

// Alerts show one at a time, in the order they came: one that comes while another is up waits until
// that one is answered, and comes up then.
TEST_F(PhoneWindowTest, AlertsShowOneAtATimeInTheOrderTheyCame) {
    outgoing::FakeOutgoingLink unpaired(QStringLiteral("Studio desk"));
    unpaired.setServiceName(std::nullopt);
    AppWindow app(*opened.session, folder.path(), true);
    ASSERT_TRUE(exposed(app.phone.window()));
    QQuickWindow& window = *app.phone.window();

    EXPECT_FALSE(queueSend(app, unpaired)) << "the send fails at once";
    app.camera.status = camera::CameraAuthorization::denied;
    app.phone.models().camera().requestCamera();
    QCoreApplication::processEvents();
    const std::string sendTitle = app.phone.models().footer().failureTitle().toStdString();
    ASSERT_FALSE(sendTitle.empty());
    EXPECT_EQ(shownAlertTitles(window), std::vector{sendTitle}) << "the camera's waits behind the send's";

    QQuickItem* card = shownAlertCard(window);
    ASSERT_NE(card, nullptr);
    QTest::mouseClick(&window, Qt::LeftButton, {}, onCard(*card, card->width() / 2, card->height() - 22));
    QCoreApplication::processEvents();
    EXPECT_EQ(shownAlertTitles(window), std::vector<std::string>{"Camera"}) << "then the camera's comes up";

    app.phone.models().camera().dismissIssue();
    QCoreApplication::processEvents();
    EXPECT_TRUE(shownAlertTitles(window).empty());
}

// The tabs' alerts take their turns with the window's others: raised together with the camera's, the
// first raised shows alone, and answering it with its cancel button brings up the other.
TEST_F(PhoneWindowTest, TheTabsAlertsWaitForTheirTurnsWithTheWindowsOthers) {
    const struct {
        const char* what;
        std::string title;
        std::function<void(AppWindow&)> raise;
        // Whether the alert's answer reached its model.
        std::function<bool(AppWindow&)> answered;
    } alerts[] = {
        {"the deletion confirmation", "Delete this photo?",
         [](AppWindow& app) { app.deletionPrompt.ask(1, 0, [&app](bool confirmed) { app.deletionAnswers.push_back(confirmed); }); },
         [](AppWindow& app) { return app.deletionAnswers == std::vector{false}; }},
        {"the Files tab's alert", "Files",
         [](AppWindow& app) { app.root.files().setIssue(QStringLiteral("This file is no longer there.")); },
         [](AppWindow& app) { return !app.root.files().issue(); }},
    };
    const auto raiseCamera = [](AppWindow& app) {
        app.camera.status = camera::CameraAuthorization::denied;
        app.phone.models().camera().requestCamera();
    };
    const auto answer = [](QQuickWindow& window) {
        QQuickItem* card = shownAlertCard(window);
        ASSERT_NE(card, nullptr);
        QTest::mouseClick(&window, Qt::LeftButton, {}, onCard(*card, card->width() / 4, card->height() - 22));
        QCoreApplication::processEvents();
    };
    for (const auto& alert : alerts) {
        for (const bool tabFirst : {true, false}) {
            SCOPED_TRACE(std::string(alert.what) + (tabFirst ? ", raised first" : ", raised second"));
            AppWindow app(*opened.session, folder.path(), true, true);
            ASSERT_TRUE(exposed(app.phone.window()));
            QQuickWindow& window = *app.phone.window();
            if (tabFirst) {
                alert.raise(app);
                raiseCamera(app);
            } else {
                raiseCamera(app);
                alert.raise(app);
            }
            QCoreApplication::processEvents();
            const std::vector<std::string> first{tabFirst ? alert.title : "Camera"};
            const std::vector<std::string> second{tabFirst ? "Camera" : alert.title};
            EXPECT_EQ(shownAlertTitles(window), first) << "one at a time";

            answer(window);
            EXPECT_EQ(shownAlertTitles(window), second) << "the next comes up once the first is answered";
            answer(window);
            EXPECT_TRUE(shownAlertTitles(window).empty());
            EXPECT_TRUE(alert.answered(app)) << "its cancel button answered it";
        }
    }
}

// While a modal alert, the camera's cover or the pairing view is up, assistive technologies reach
// only it and what lies over it: the tabs, their header and tab bar, the chip, the badge and any
// alert beneath are out of reach until it goes. The header and tab bar the open photo viewer fades are out of
// reach with it.
TEST_F(PhoneWindowTest, WhatIsCoveredOrFadedIsOutOfReachOfAssistiveTechnologies) {
    struct Cover {
        const char* what;
        std::function<void(AppWindow&)> show;
        std::function<void(AppWindow&)> close;
        std::string reachable;
    };
    outgoing::FakeOutgoingLink unpaired(QStringLiteral("Studio desk"));
    unpaired.setServiceName(std::nullopt);
    outgoing::FakeOutgoingLink away(QStringLiteral("Studio desk"));
    away.setStatus(link::Status::Disconnected);
    const std::vector<Cover> covers = {
        {"a failed send's alert, with the camera's waiting behind it",
         [&unpaired](AppWindow& app) {
             EXPECT_FALSE(queueSend(app, unpaired)) << "the send's alert is up";
             app.camera.status = camera::CameraAuthorization::denied;
             app.phone.models().camera().requestCamera();
         },
         [](AppWindow& app) {
             app.phone.models().camera().dismissIssue();
             app.root.outgoing().dismissFailure();
         },
         "Couldn\u2019t send to Mac, OK"},
        {"the camera alert",
         [](AppWindow& app) {
             app.camera.status = camera::CameraAuthorization::denied;
             app.phone.models().camera().requestCamera();
         },
         [](AppWindow& app) { app.phone.models().camera().dismissIssue(); },
         "Camera, OK, Open Settings"},
        {"the camera's cover",
         [](AppWindow& app) {
             app.camera.status = camera::CameraAuthorization::authorized;
             app.phone.models().camera().requestCamera();
             app.camera.available = false; // the picker finds no camera and stays up
         },
         {},
         "Cancel, Take Photo"},
        {"the camera's cover over a failed send's alert",
         [&unpaired](AppWindow& app) {
             app.camera.status = camera::CameraAuthorization::authorized;
             app.phone.models().camera().requestCamera();
             app.camera.available = false;
             EXPECT_FALSE(queueSend(app, unpaired)) << "the send's alert is up";
         },
         {},
         "Cancel, Take Photo"},
        {"the pairing view",
         [](AppWindow& app) { app.phone.models().tabs().setPairingShown(true, false); },
         [](AppWindow& app) { app.phone.models().tabs().setPairingShown(false, false); },
         "Tavrins"}, // the badge over the pairing view
        {"the phone pairing view over the chip of a waiting send",
         [&away](AppWindow& app) {
             EXPECT_TRUE(queueSend(app, away));
             QCoreApplication::processEvents();
             EXPECT_NE(reachableNames(*app.phone.window()).find("Waiting for Mac"), std::string::npos)
                 << "the chip is in reach before the view";
             app.phone.models().tabs().setPairingShown(false, true);
         },
         [](AppWindow& app) {
             app.phone.models().tabs().setPairingShown(false, false);
             app.root.outgoing().cancel(std::nullopt);
         },
         "Tavrins"},
        {"the photo viewer, whose faded header and tab bar are out of reach",
         [](AppWindow& app) { app.root.tabs().setViewingPhoto(true); },
         [](AppWindow& app) { app.root.tabs().setViewingPhoto(false); },
         "Take Photo, Tavrins"},
    };
    QAccessible::setActive(true);
    for (const Cover& cover : covers) {
        SCOPED_TRACE(cover.what);
        AppWindow app(*opened.session, folder.path(), true);
        ASSERT_TRUE(exposed(app.phone.window()));
        const std::string open = reachableNames(*app.phone.window());
        ASSERT_NE(open.find("Take Photo"), std::string::npos) << open;
        ASSERT_NE(open.find("Files"), std::string::npos) << open;

        cover.show(app);
        QCoreApplication::processEvents();
        EXPECT_EQ(reachableNames(*app.phone.window()), cover.reachable);
        if (cover.close) {
            cover.close(app);
            QCoreApplication::processEvents();
            EXPECT_EQ(reachableNames(*app.phone.window()), open) << "all is back once it goes";
        }
    }
    QAccessible::setActive(false);
}

} // namespace

namespace {

// Presses at `from`, drags `dx` to the right in small steps and lets go.
void dragRight(QQuickWindow& window, QPoint from, int dx) {
    QTest::mousePress(&window, Qt::LeftButton, {}, from);
    for (int step = 8; step <= dx; step += 8) {
        QTest::mouseMove(&window, from + QPoint(step, 0));
    }
    QTest::mouseRelease(&window, Qt::LeftButton, {}, from + QPoint(dx, 0));
}

// The pairing cube's screen, the phone pairing view, the camera's alert and its cover, and the badge's
// menu take every press over the workspace: pulling away the chip of a waiting send beneath them does
// nothing, and where a tap outside its controls has no answer of its own (all but the alert and the
// menu, which a tap outside closes), neither does a tap on the tab bar or on "Take Photo". Once the
// cover is gone the same pull cancels the send.
TEST_F(PhoneWindowTest, ACoverTakesThePressesOfWhatItCovers) {
    struct Cover {
        const char* what;
        std::function<void(AppWindow&)> open;
        std::function<void(AppWindow&)> close; // none: it stays, and the pull is not tried again
        bool tapsOutsideAnswerNothing;
    };
    const auto setPhonePairing = [](app::RootState& root, std::optional<app::PhonePairingMode> mode) {
        root.cube().flows().state().phonePairingMode = mode;
        root.cube().flows().changed();
    };
    const std::vector<Cover> covers = {
        {"the pairing cube", [](AppWindow& app) { app.root.presentPairingCube(); },
         [](AppWindow& app) { app.root.closePairing(); }, true},
        {"the phone pairing view",
         [&](AppWindow& app) { setPhonePairing(app.root, app::PhonePairingMode::Receiving); },
         [&](AppWindow& app) { setPhonePairing(app.root, std::nullopt); }, true},
        {"the camera alert",
         [](AppWindow& app) {
             app.phone.models().camera().requestCamera();
             EXPECT_TRUE(app.phone.models().camera().alertShown());
         },
         [](AppWindow& app) { app.phone.models().camera().dismissIssue(); }, false},
        {"the camera's cover",
         [](AppWindow& app) {
             app.camera.status = camera::CameraAuthorization::authorized;
             app.phone.models().camera().requestCamera();
             app.camera.available = false; // the picker finds no camera and stays up
         },
         {}, true},
        {"the badge's menu",
         [](AppWindow& app) {
             // The badge offers its menu only while the scene is active, which first shows the
             // pairing cube of an unpaired phone.
             QQuickWindow* window = app.phone.window();
             ASSERT_TRUE(sceneActive(app));
             QCoreApplication::processEvents();
             app.root.closePairing();
             QCoreApplication::processEvents();
             window->setProperty("badgeMenuOpen", true);
             QCoreApplication::processEvents();
             auto* menu = window->findChild<QQuickItem*>(QStringLiteral("badgeMenu"));
             ASSERT_TRUE(menu && menu->isVisible());
         },
         [](AppWindow& app) { app.phone.window()->setProperty("badgeMenuOpen", false); }, false},
    };
    for (const Cover& cover : covers) {
        SCOPED_TRACE(cover.what);
        AppWindow app(*opened.session, folder.path(), true);
        QQuickWindow* window = app.phone.window();
        ASSERT_TRUE(exposed(window));
        app.camera.status = camera::CameraAuthorization::denied; // a request would show the alert
        outgoing::FakeOutgoingLink away(QStringLiteral("Studio desk"));
        away.setStatus(link::Status::Disconnected);
        ASSERT_TRUE(queueSend(app, away));
        QCoreApplication::processEvents();
        window->grabWindow(); // lays the chip out as its first frame does
        auto* chip = window->findChild<QQuickItem*>(QStringLiteral("statusChip"));
        auto* takePhoto = window->findChild<QQuickItem*>(QStringLiteral("cameraButton"));
        ASSERT_TRUE(chip && chip->isVisible() && takePhoto);
        const QPoint onChip = chip->mapToScene(QPointF(chip->width() / 2, chip->height() / 2)).toPoint();
        const int pull = int(chip->width());
        const QPoint onTakePhoto =
            takePhoto->mapToScene(QPointF(takePhoto->width() / 2, takePhoto->height() / 2)).toPoint();

        cover.open(app);
        QCoreApplication::processEvents();
        const bool presented = app.phone.models().camera().presented();
        auto* menu = window->findChild<QQuickItem*>(QStringLiteral("badgeMenu"));
        EXPECT_TRUE(app.phone.models().tabs().pairingCovers() || app.phone.models().camera().alertShown() ||
                    presented || (menu && menu->isVisible()));
        window->grabWindow();
        dragRight(*window, onChip, pull);
        QCoreApplication::processEvents();
        EXPECT_EQ(app.root.outgoing().phase(), outgoing::PhoneOutgoingTransfer::Phase::Waiting)
            << "the send still waits";
        if (cover.tapsOutsideAnswerNothing) {
            QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(196, 800)); // the Files tab
            QTest::mouseClick(window, Qt::LeftButton, {}, onTakePhoto);
            QCoreApplication::processEvents();
            EXPECT_EQ(app.root.tabs().selection(), app::Section::Photos);
            EXPECT_FALSE(app.phone.models().camera().alertShown()) << "the camera was not asked for";
            EXPECT_EQ(app.phone.models().camera().presented(), presented);
        }
        if (!cover.close) {
            app.root.outgoing().cancel(std::nullopt); // a send left waiting outlives the window
            QCoreApplication::processEvents();
            continue;
        }
        cover.close(app);
        QCoreApplication::processEvents();
        window->grabWindow();
        dragRight(*window, onChip, pull);
        QCoreApplication::processEvents();
        EXPECT_EQ(app.root.outgoing().phase(), outgoing::PhoneOutgoingTransfer::Phase::Idle)
            << "without the cover the pull cancels the send";
    }
}

} // namespace

namespace {

// A screen reader cannot pull the chip away, so the chip offers the same as an action of its own.
TEST_F(PhoneWindowTest, AScreenReaderCancelsAWaitingSendWithTheChipsAction) {
    AppWindow app(*opened.session, folder.path(), true);
    QQuickWindow* window = app.phone.window();
    ASSERT_TRUE(exposed(window));
    outgoing::FakeOutgoingLink away(QStringLiteral("Studio desk"));
    away.setStatus(link::Status::Disconnected);
    ASSERT_TRUE(queueSend(app, away));
    QCoreApplication::processEvents();
    QAccessible::setActive(true);
    auto* chip = window->findChild<QQuickItem*>(QStringLiteral("statusChip"));
    ASSERT_TRUE(chip && chip->isVisible());
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(chip);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->text(QAccessible::Name), QStringLiteral("Waiting for Mac"));
    EXPECT_EQ(node->role(), QAccessible::StaticText);
    QAccessibleActionInterface* actions = node->actionInterface();
    ASSERT_NE(actions, nullptr);
    EXPECT_EQ(actions->actionNames().join(u',').toStdString(), "Cancel transfer");

    actions->doAction(QAccessibleActionInterface::pressAction()); // not one it offers
    QCoreApplication::processEvents();
    EXPECT_EQ(app.root.outgoing().phase(), outgoing::PhoneOutgoingTransfer::Phase::Waiting);
    actions->doAction(QStringLiteral("Cancel transfer"));
    QCoreApplication::processEvents();
    EXPECT_EQ(app.root.outgoing().phase(), outgoing::PhoneOutgoingTransfer::Phase::Idle);
    QAccessible::setActive(false);
}

// While the chip is hidden (the send's own cards are in sight on the Photos tab) a screen reader that
// kept its element can neither see the action nor cancel the send with it; once the chip is back it can.
TEST_F(PhoneWindowTest, TheChipsActionDoesNothingWhileTheChipIsHidden) {
    AppWindow app(*opened.session, folder.path(), true);
    QQuickWindow* window = app.phone.window();
    ASSERT_TRUE(exposed(window));
    app.phone.models().tabs().selectTab(int(app::Section::Clipboard));
    outgoing::FakeOutgoingLink away(QStringLiteral("Studio desk"));
    away.setStatus(link::Status::Disconnected);
    link::TavrinFilePreview cards;
    cards.id = QUuid::createUuid();
    ASSERT_TRUE(queueSend(app, away, cards));
    QCoreApplication::processEvents();
    QAccessible::setActive(true);
    auto* chip = window->findChild<QQuickItem*>(QStringLiteral("statusChip"));
    ASSERT_TRUE(chip && chip->isVisible());
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(chip);
    ASSERT_TRUE(node != nullptr && node->actionInterface() != nullptr);

    app.phone.models().tabs().selectTab(int(app::Section::Photos));
    QCoreApplication::processEvents();
    ASSERT_FALSE(chip->isVisible()) << "the cards stand for the send";
    EXPECT_TRUE(node->state().invisible);
    EXPECT_TRUE(node->actionInterface()->actionNames().isEmpty());
    node->actionInterface()->doAction(QStringLiteral("Cancel transfer"));
    QCoreApplication::processEvents();
    EXPECT_EQ(app.root.outgoing().phase(), outgoing::PhoneOutgoingTransfer::Phase::Waiting);

    app.phone.models().tabs().selectTab(int(app::Section::Clipboard));
    QCoreApplication::processEvents();
    ASSERT_TRUE(chip->isVisible());
    node->actionInterface()->doAction(QStringLiteral("Cancel transfer"));
    QCoreApplication::processEvents();
    EXPECT_EQ(app.root.outgoing().phase(), outgoing::PhoneOutgoingTransfer::Phase::Idle);
    QAccessible::setActive(false);
}

} // namespace

namespace {

// The pairing cube on the real window: a screen reader finds one element with its actions, a hold
// dragged a little and let go springs back, and a hold thrown down puts the cube away.
TEST_F(PhoneWindowTest, ThePairingCubeIsHeldThrownAndClosedThroughTheWindow) {
    holdThrowAndCloseTheCube();
    // The edge's fade, cancelled as the window went, ends on the next turns.
    for (int turn = 0; turn < 3; ++turn) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

void PhoneWindowTest::holdThrowAndCloseTheCube() {
    AppWindow app(*opened.session, folder.path(), true);
    QQuickWindow* window = app.phone.window();
    ASSERT_TRUE(exposed(window));
    app.root.presentPairingCube();
    cube::PairingCubeScreen& screen = app.phone.models().pairingCube();
    ASSERT_TRUE(test::runEventLoopUntil([&] { return screen.presented() && screen.gestures()->arrowReady(); }, 10));

    QAccessible::setActive(true);
    auto* cubeItem = window->findChild<QQuickItem*>(QStringLiteral("pairingCube"));
    ASSERT_TRUE(cubeItem && cubeItem->isVisible());
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(cubeItem);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->text(QAccessible::Name), QStringLiteral("Tavrin Cube"));
    ASSERT_NE(node->actionInterface(), nullptr);
    const QStringList actions = node->actionInterface()->actionNames();
    ASSERT_GE(actions.size(), 2);
    EXPECT_EQ(actions.mid(0, 2), (QStringList{QStringLiteral("Close tavrin setup"), QStringLiteral("Connect Mac")}));

    // Held and moved 20 points across: short of a drop, the cube springs back when let go. Each press
    // goes where the cube is drawn then: it is still dropping in when it is ready to be held, and it
    // floats up and down afterwards, so a place taken earlier can miss it.
    QPoint center = screen.cardCenter().toPoint();
    QTest::mousePress(window, Qt::LeftButton, {}, center);
    ASSERT_TRUE(test::runEventLoopUntil([&] { return screen.held(); }, 5));
    for (int step = 1; step <= 4; ++step) {
        QTest::mouseMove(window, center - QPoint(5 * step, 0), 20);
    }
    EXPECT_TRUE(screen.gestures()->sideDrag().has_value());
    QTest::mouseRelease(window, Qt::LeftButton, {}, center - QPoint(20, 0), 20);
    EXPECT_FALSE(screen.held());
    EXPECT_TRUE(app.root.cubePresented());

    // Thrown down at a finger's pace, 20 points every 16 ms by the events' timestamps: it falls, for as
    // long as a throw of that speed does, and setup closes when it has. The window reads the throw's
    // speed from the timestamps, so the events arriving faster (at once) cannot make it fall in a
    // moment, and a busy machine's pauses between them only slow it and lengthen the fall.
    center = screen.cardCenter().toPoint();
    QTest::mousePress(window, Qt::LeftButton, {}, center);
    ASSERT_TRUE(test::runEventLoopUntil([&] { return screen.held(); }, 5));
    for (int step = 1; step <= 8; ++step) {
        QTest::mouseMove(window, center + QPoint(0, 20 * step), 16);
    }
    QTest::mouseRelease(window, Qt::LeftButton, {}, center + QPoint(0, 180), 16);
    ASSERT_TRUE(screen.falling());
    EXPECT_GT(*screen.gestures()->fallDuration(), 0.2);
    EXPECT_TRUE(test::runEventLoopUntil([&] { return !app.root.cubePresented(); }, 5));

    // Shown again, the screen reader's close puts it away at once.
    app.root.presentPairingCube();
    ASSERT_TRUE(test::runEventLoopUntil([&] { return screen.presented() && screen.gestures()->cubeArrived(); }, 10));
    QCoreApplication::processEvents();
    cubeItem = window->findChild<QQuickItem*>(QStringLiteral("pairingCube"));
    node = QAccessible::queryAccessibleInterface(cubeItem);
    ASSERT_TRUE(node && node->actionInterface());
    node->actionInterface()->doAction(QStringLiteral("Close tavrin setup"));
    QCoreApplication::processEvents();
    EXPECT_FALSE(app.root.cubePresented());
}

} // namespace

namespace {

// How many pixels two pictures differ in (by more than `tolerance` in a channel); when any, both are
// kept in the shots folder as NAME-reused and NAME-direct for a look.
int differingPixels(const QImage& reused, const QImage& direct, const QString& name, int tolerance = 0) {
    if (reused.size() != direct.size()) {
        return reused.width() * reused.height();
    }
    int differing = 0;
    for (int y = 0; y < reused.height(); ++y) {
        const auto* a = reinterpret_cast<const QRgb*>(reused.constScanLine(y));
        const auto* b = reinterpret_cast<const QRgb*>(direct.constScanLine(y));
        for (int x = 0; x < reused.width(); ++x) {
            differing += std::abs(qRed(a[x]) - qRed(b[x])) > tolerance ||
                         std::abs(qGreen(a[x]) - qGreen(b[x])) > tolerance ||
                         std::abs(qBlue(a[x]) - qBlue(b[x])) > tolerance;
        }
    }
    if (differing) {
        const QString folder = qEnvironmentVariable("TAVRIN_SHOT_FOLDER");
        reused.save(folder + u'/' + name + QStringLiteral("-reused.png"));
        direct.save(folder + u'/' + name + QStringLiteral("-direct.png"));
    }
    return differing;
}

// While the badge's orbit moves, the tabs beneath it are drawn through a texture of their own: the
// window shows the same pixels either way, to within one level of a channel where something faint is
// blended over the window's colour (llvmpipe rounds a blend into the window, which it draws without a
// depth or stencil buffer, and one into a layer's texture a level apart).
TEST_F(PhoneWindowTest, TheTabsBeneathTheMovingOrbitLookTheSameThroughTheirLayer) {
    reopenPaired();
    ASSERT_TRUE(opened.session) << opened.error.toStdString();
    AppWindow app(*opened.session, folder.path(), true);
    QQuickWindow* window = app.phone.window();
    ASSERT_TRUE(exposed(window));
    app::BadgeView& badge = app.phone.models().badge();
    auto* tabs = window->findChild<QQuickItem*>(QStringLiteral("tabsSurface"));
    auto* glyph = window->findChild<QQuickItem*>(QStringLiteral("badgeGlyph"));
    ASSERT_TRUE(tabs && glyph);
    ASSERT_TRUE(badge.orbitMoves()) << "paired, the desk away: the badge searches";
    const auto layered = [tabs] { return QQmlProperty::read(tabs, QStringLiteral("layer.enabled")).toBool(); };
    EXPECT_TRUE(layered());
    // The glyph moves between the two pictures; everything else is compared pixel for pixel.
    const QRect glyphArea = glyph->parentItem()->mapRectToScene(glyph->parentItem()->boundingRect()).toAlignedRect();
    const auto picture = [window, glyphArea] {
        QImage image = window->grabWindow().convertToFormat(QImage::Format_RGB32);
        // The painter draws in points: it scales to the picture's pixels itself.
        QPainter(&image).fillRect(glyphArea, Qt::magenta);
        return image;
    };
    // The dark Photos tab, and the Files tab, whose window colour is light.
    for (const app::Section section : {app::Section::Photos, app::Section::Files}) {
        SCOPED_TRACE(int(section));
        app.phone.models().tabs().selectTab(int(section));
        badge.setGlyphShown(true);
        ASSERT_TRUE(layered());
        const QImage throughLayer = picture();

        badge.setGlyphShown(false);
        EXPECT_FALSE(badge.orbitMoves());
        EXPECT_FALSE(layered());
        const QImage direct = picture();
        const QString name = QStringLiteral("orbit-layer-%1").arg(int(section));
        EXPECT_EQ(differingPixels(throughLayer, direct, name, 1), 0) << name.toStdString();
    }
}

// The window as it shows now, with what floats covered: each of `floating` that is visible, over its
// bounds on screen grown by `margin` points (its shadow, and how far it drifts between two pictures).
QImage stillPicture(QQuickWindow& window, const std::vector<QQuickItem*>& floating, double margin) {
    QImage image = window.grabWindow().convertToFormat(QImage::Format_RGB32);
    // The painter draws in points: it scales to the picture's pixels itself.
    QPainter painter(&image);
    for (QQuickItem* item : floating) {
        if (item->isVisible()) {
            const QRectF area = item->mapRectToScene(item->boundingRect()).adjusted(-margin, -margin, margin, margin);
            painter.fillRect(area, Qt::magenta);
        }
    }
    return image;
}

// While only the Clipboard tab's cards or the pairing cube float, what stands still beneath them (the
// paper with the footer, header, tab bar and badge, or the tabs under the cube's shade) is drawn once
// into a texture and reused for every frame:
// the window shows the same pixels as when everything is drawn each frame, outside what floats, light
// and dark. Each resting card is drawn from a texture of its own as well, tilted as it floats (its own
// pixels, sampled smoothly, are not compared). At the scale the display gives (1 here; 3 in the test of
// the same name at 3x).
TEST_F(PhoneWindowTest, WhatStandsStillBeneathTheFloatLooksTheSameDrawnOnceAsDrawnEachFrame) {
    AppWindow app(*opened.session, folder.path(), true);
    QQuickWindow* window = app.phone.window();
    ASSERT_TRUE(exposed(window));
    auto* workspace = window->findChild<QQuickItem*>(QStringLiteral("workspace"));
    auto* paper = window->findChild<QQuickItem*>(QStringLiteral("clipboardPaper"));
    auto* tabs = window->findChild<QQuickItem*>(QStringLiteral("tabsSurface"));
    auto* clipboardTab = window->findChild<QQuickItem*>(QStringLiteral("clipboardTab"));
    ASSERT_TRUE(workspace && paper && tabs && clipboardTab);
    // The footer, the header, the tab bar and the badge are drawn into the paper too: their text, drawn
    // into a texture, may come out a few levels of a channel apart at its edges (seen: at most 6, in at
    // most 6 pixels of the tab bar's labels at 3x; 11 in one such pixel since the window is drawn
    // without a depth or stencil buffer, where llvmpipe blends the text into the window itself with
    // arithmetic of its own).
    constexpr int kChromeTextLevels = 12;
    const auto chromeInPaper = [&] { return QQmlProperty::read(clipboardTab, QStringLiteral("chromeInPaper")).toBool(); };
    const auto layered = [](QQuickItem* item) { return QQmlProperty::read(item, QStringLiteral("layer.enabled")).toBool(); };
    clipboardtab::ClipboardTabView& clipboard = app.phone.models().clipboard();
    const QList<QQuickItem*> faces = window->findChildren<QQuickItem*>(QStringLiteral("clipboardCard"));
    const std::vector<QQuickItem*> cards(faces.begin(), faces.end());
    ASSERT_EQ(cards.size(), 4u) << "the previous, phone, desktop and finger cards";
    // The pictures of the window reusing what stands still and drawing it each frame, and whether it
    // reused it.
    const auto compare = [&](QQuickItem* reused, const std::vector<QQuickItem*>& floating, double margin,
                             const QString& name, int tolerance = 0) {
        QQmlProperty::write(workspace, QStringLiteral("reusesStill"), true);
        EXPECT_TRUE(layered(reused));
        const QImage once = stillPicture(*window, floating, margin);
        QQmlProperty::write(workspace, QStringLiteral("reusesStill"), false);
        EXPECT_FALSE(layered(reused));
        const QImage eachFrame = stillPicture(*window, floating, margin);
        QQmlProperty::write(workspace, QStringLiteral("reusesStill"), true);
        EXPECT_EQ(differingPixels(once, eachFrame, name, tolerance), 0) << name.toStdString();
    };

    // Each card shown at rest drawn from a texture of its own and drawn as it is: outside the cards the
    // window shows the same, to within one level of a channel (the renderer batches the rest of the
    // window's shapes otherwise when the cards' are not among them).
    const auto restingCardsLayered = [&] {
        return std::all_of(cards.begin(), cards.end(), [](QQuickItem* card) {
            return !card->isVisible() || QQmlProperty::read(card, QStringLiteral("layered")).toBool();
        });
    };
    const auto compareCards = [&](const QString& name) {
        EXPECT_TRUE(restingCardsLayered());
        const QImage once = stillPicture(*window, cards, 8);
        QQmlProperty::write(workspace, QStringLiteral("reusesCards"), false);
        EXPECT_FALSE(restingCardsLayered());
        const QImage eachFrame = stillPicture(*window, cards, 8);
        QQmlProperty::write(workspace, QStringLiteral("reusesCards"), true);
        EXPECT_EQ(differingPixels(once, eachFrame, name, 1), 0) << name.toStdString();
    };

    for (const app::Theme theme : {app::Theme::Light, app::Theme::Dark}) {
        const QString scheme = theme == app::Theme::Dark ? QStringLiteral("dark") : QStringLiteral("light");
        SCOPED_TRACE(scheme.toStdString());
        app.root.settings().setTheme(theme);
        app.phone.models().tabs().selectTab(int(app::Section::Clipboard));
        ASSERT_TRUE(test::runEventLoopUntil([&] { return clipboard.phoneCard()->visible(); }));
        EXPECT_TRUE(chromeInPaper());
        compare(paper, cards, 8, QStringLiteral("still-clipboard-empty-") + scheme, kChromeTextLevels);
        compareCards(QStringLiteral("still-clipboard-cards-empty-") + scheme);

        app.pasteboard.simulateOutsideChange({{{QStringLiteral("public.utf8-plain-text"), QStringLiteral("Pick up the keys")}}});
        clipboard.paste();
        ASSERT_TRUE(test::runEventLoopUntil([&] {
            return !clipboard.phoneCard()->placeholder() && !clipboard.phoneCard()->spinner();
        }));
        EXPECT_TRUE(chromeInPaper());
        compare(paper, cards, 8, QStringLiteral("still-clipboard-text-") + scheme, kChromeTextLevels);
        compareCards(QStringLiteral("still-clipboard-cards-text-") + scheme);

        // The cube over the Files tab, whose window colour follows the scheme.
        app.phone.models().tabs().selectTab(int(app::Section::Files));
        app.root.presentPairingCube();
        cube::PairingCubeScreen& screen = app.phone.models().pairingCube();
        ASSERT_TRUE(test::runEventLoopUntil([&] {
            return screen.presented() && screen.gestures()->arrowReady() && screen.backdropOpacity() >= 0.62;
        }));
        EXPECT_TRUE(QQmlProperty::read(workspace, QStringLiteral("shadeLayered")).toBool());
        auto* cubeItem = window->findChild<QQuickItem*>(QStringLiteral("pairingCube"));
        ASSERT_TRUE(cubeItem);
        // The cube's shade is blended over the tabs into their layer, or into the window: a level apart in
        // places, as the orbit's layer is; the tab bar's labels are in the layer too.
        compare(tabs, {cubeItem}, screen.shadowRadius() * 2 + 8, QStringLiteral("still-cube-") + scheme,
                kChromeTextLevels);
        // The cube itself, with its shadow, is drawn once while it only floats. Held, it grows and its
        // shadow deepens: it is drawn each frame, and once more when it is back at rest.
        auto* cubeDrawing = cubeItem->findChild<QQuickItem*>(QStringLiteral("cubeDrawing"));
        ASSERT_TRUE(cubeDrawing);
        EXPECT_TRUE(layered(cubeDrawing));
        QQmlProperty::write(workspace, QStringLiteral("reusesStill"), false);
        EXPECT_FALSE(layered(cubeDrawing));
        QQmlProperty::write(workspace, QStringLiteral("reusesStill"), true);
        const QPoint center = screen.cardCenter().toPoint();
        QTest::mousePress(window, Qt::LeftButton, {}, center);
        ASSERT_TRUE(test::runEventLoopUntil([&] { return screen.held() && screen.cardScale() > 1; }, 5));
        EXPECT_FALSE(layered(cubeDrawing));
        QTest::mouseRelease(window, Qt::LeftButton, {}, center);
        EXPECT_TRUE(test::runEventLoopUntil([&] { return !screen.held() && layered(cubeDrawing); }, 5))
            << "back at rest";
        app.root.closePairing();
        ASSERT_TRUE(test::runEventLoopUntil([&] { return !screen.presented(); }));
    }
}

// With reduce motion the Clipboard tab's cards do not float, and nothing asks the window for a frame
// while the tab rests, with the empty card or a text card; without it they float again.
TEST_F(PhoneWindowTest, ReduceMotionStopsTheCardsFloatAndWithItTheWindowsFrames) {
    AppWindow app(*opened.session, folder.path(), true);
    ASSERT_TRUE(exposed(app.phone.window()));
    animation::FrameClock& frames = app.phone.models().surfaces().frames();
    const surface::SurfaceView& edge = app.phone.models().surfaces().macView();
    clipboardtab::ClipboardTabView& clipboard = app.phone.models().clipboard();
    app.phone.models().tabs().selectTab(int(app::Section::Clipboard));
    ASSERT_TRUE(test::runEventLoopUntil([&] { return clipboard.phoneCard()->visible(); }));
    EXPECT_TRUE(test::runEventLoopUntil([&] { return frames.isRunning() && edge.artworkTime().isValid(); }))
        << "the empty card floats";

    app.phone.environment().setReduceMotion(true);
    EXPECT_TRUE(test::runEventLoopUntil([&] { return !frames.isRunning(); })) << "the empty card";
    EXPECT_FALSE(edge.artworkTime().isValid());
    app.pasteboard.simulateOutsideChange({{{QStringLiteral("public.utf8-plain-text"), QStringLiteral("Pick up the keys")}}});
    clipboard.paste();
    ASSERT_TRUE(test::runEventLoopUntil([&] {
        return !clipboard.phoneCard()->placeholder() && !clipboard.phoneCard()->spinner();
    }));
    EXPECT_TRUE(test::runEventLoopUntil([&] { return !frames.isRunning(); })) << "a text card";
    EXPECT_FALSE(edge.artworkTime().isValid());

    app.phone.environment().setReduceMotion(false);
    EXPECT_TRUE(test::runEventLoopUntil([&] { return frames.isRunning() && edge.artworkTime().isValid(); }))
        << "the text card floats again";
}

TEST_F(PhoneWindowTest, TheBadgeSaysWhyTheDesktopCannotBeFound) {
    reopenPaired();
    ASSERT_TRUE(opened.session) << opened.error.toStdString();
    auto* discovery = dynamic_cast<dnssd::InProcessRegistry*>(&opened.session->discovery());
    ASSERT_NE(discovery, nullptr);
    AppWindow app(*opened.session, folder.path(), true);
    ASSERT_TRUE(exposed(app.phone.window()));
    app::BadgeView& badge = app.phone.models().badge();
    const QString reason = link::problemText(link::LinkProblem::DiscoveryNotRunning);
    const auto deskLine = [&badge] { return badge.shownMenu().value(0).toMap(); };
    ASSERT_EQ(badge.content(), app::BadgeView::Content::Menu);
    EXPECT_FALSE(badge.alertShown());

    discovery->setAvailability(dnssd::Availability::NotRunning);
    QCoreApplication::processEvents();
    EXPECT_TRUE(badge.alertShown());
    EXPECT_EQ(badge.alertText(), reason);
    EXPECT_EQ(deskLine().value(QStringLiteral("title")).toString(), QStringLiteral("Mac: Searching…"));
    EXPECT_EQ(deskLine().value(QStringLiteral("detail")).toString(), reason);
    EXPECT_EQ(shownAlertTitles(*app.phone.window()), std::vector<std::string>{"Mac tavrin"});

    badge.dismissAlert();
    QCoreApplication::processEvents();
    EXPECT_FALSE(badge.alertShown()) << "answered, it does not come back while the reason lasts";
    EXPECT_EQ(deskLine().value(QStringLiteral("detail")).toString(), reason);

    discovery->setAvailability(dnssd::Availability::Running);
    QCoreApplication::processEvents();
    EXPECT_FALSE(badge.alertShown());
    EXPECT_EQ(deskLine().value(QStringLiteral("detail")).toString(), QString());
}

} // namespace
