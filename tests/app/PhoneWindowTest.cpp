#include "app/PhoneWindow.h"
#include "AppFakes.h"
#include "ScreenFakes.h"
#include "app/models/RootState.h"
#include "platform/accessibility/Announcer.h"
#include "platform/haptics/NoHapticDevice.h"
#include "platform/pasteboard/MemoryPasteboard.h"
#include "session/LinkSession.h"
#include "support/TestFolder.h"
#include "support/PrivateBus.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QTimer>
#include <gtest/gtest.h>

using namespace tavrin;

namespace {

struct PhoneWindowTest : ::testing::Test {
    void SetUp() override {
        // Discovery stays inside the process: no daemon, no network.
        qputenv("TAVRIN_DNSSD_BACKEND", "in-process");
        opened = session::LinkSession::open({link::Role::Phone, false, folder.path(), QStringLiteral("Ana phone"),
                                             std::nullopt, false},
                                            pasteboard);
        ASSERT_TRUE(opened.session) << opened.error.toStdString();
    }

    test::TestFolder folder;
    pasteboard::MemoryPasteboard pasteboard;
    session::LinkSession::Opened opened;
};

TEST_F(PhoneWindowTest, ClosingTheWindowQuitsAndDeactivatesTheLink) {
    session::LinkSession& session = *opened.session;
    link::TavrinLink& link = session.link();
    app::fakes::FakeIdleTimer idle;
    app::fakes::FakeCamera camera{session.scheduler()};
    app::fakes::FakeCenter center{session.scheduler()};
    notifications::NoRemoteNotifications remote;
    app::fakes::RecordingUrlOpener opener;
    accessibility::Announcer announcer;
    haptics::NoHapticDevice haptics;
    app::RootState root({session.scheduler(), session.defaults(), session.keychain(), std::nullopt,
                         session.photoAccess(), link, idle, camera, center, remote, opener, announcer, nullptr, {}});
    test::FixedPhotoAuthorization photos(photostore::AuthorizationStatus::Authorized);
    app::PhoneWindow phone(root, ui::PhoneProfile::midSizePhone(), test::missingBus(),
                           {photos, opener, haptics, {[&session] { return session.photoStore(); }, folder.path()}});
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
    session::LinkSession& session = *opened.session;
    app::fakes::FakeIdleTimer idle;
    app::fakes::FakeCamera camera{session.scheduler()};
    app::fakes::FakeCenter center{session.scheduler()};
    notifications::NoRemoteNotifications remote;
    app::fakes::RecordingUrlOpener opener;
    accessibility::Announcer announcer;
    haptics::NoHapticDevice haptics;
    test::FixedPhotoAuthorization photos(photostore::AuthorizationStatus::Authorized);
    const app::AuthorizationPhotoAccess access(photos);
    app::RootState root({session.scheduler(), session.defaults(), session.keychain(), std::nullopt, access,
                         session.link(), idle, camera, center, remote, opener, announcer, nullptr, {}});
    app::PhoneWindow phone(root, ui::PhoneProfile::midSizePhone(), test::missingBus(),
                           {photos, opener, haptics, {[&session] { return session.photoStore(); }, folder.path()}});
    ASSERT_TRUE(phone.window());
    auto* button = phone.window()->findChild<QQuickItem*>(QStringLiteral("cameraButton"));
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isVisible());

    app::CameraCover& cover = phone.models().camera();
    bool shown = false;
    QObject::connect(&cover, &app::CameraCover::changed, [&] { shown = shown || cover.presented(); });
    camera.status = camera::CameraAuthorization::notDetermined;
    QMetaObject::invokeMethod(button, "triggered");
    ASSERT_TRUE(root.camera().requesting()) << "the permission is asked";
    camera.available = false; // the camera went while it was asked
    ASSERT_TRUE(test::runEventLoopUntil([&] { return shown && !cover.presented(); }));
    QCoreApplication::processEvents();
    EXPECT_FALSE(root.camera().capture());
    EXPECT_FALSE(cover.alertShown());
}

} // namespace
