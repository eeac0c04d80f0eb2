/*
 * Tests the camera cover together with a real CameraRequest, so that permission, picker report and
 * hand-over of the photo run through both. Changes of the request call cover.follow(), which opens
 * or closes the cover. A session's report closes it at once, while the photo appears in the
 * request only after the event loop has turned. Permission answers come from the fake camera
 * through the scheduler, and opened addresses land in a recording opener.
 */
#include "AppFakes.h"
#include "app/CameraCover.h"
#include "app/models/CameraRequest.h"
#include "app/models/Tabs.h"
#include "platform/urls/UrlOpener.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace tavrin::app {
namespace {

using namespace fakes;
using camera::CameraAuthorization;
using Phase = ui::Environment::ScenePhase;

// The cover follows the request on each of its changes, as the window's models make it do.
class CameraCoverTest : public ::testing::Test {
protected:
    CameraCoverTest() {
        camera.status = CameraAuthorization::authorized;
        request.onChanged = [this] { cover.follow(); };
    }

    // Each call paints a new image; QImage compares by content, so a later call still equals the
    // photo handed in.
    static QImage photo() {
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(Qt::green);
        return image;
    }

    // Built in order of need: the camera takes the scheduler, the request the camera and tabs, the
    // cover the request. By the time the constructor body sets onChanged, the cover it calls
    // exists.
    ManualScheduler scheduler;
    FakeCamera camera{scheduler};
    Tabs tabs;
    CameraRequest request{camera, tabs, {[] { return true; }, [] { return Phase::Active; }}};
    RecordingUrlOpener opener;
    CameraCover cover{request, opener};
};

TEST_F(CameraCoverTest, EachShowingHasItsOwnSessionAndThePhotoReachesPhotosOnceTheCoverIsGone) {
    EXPECT_FALSE(cover.presented());
    EXPECT_EQ(cover.session(), nullptr);
    cover.requestCamera();
    ASSERT_TRUE(cover.presented());
    ui::CameraPickerSession* first = cover.session();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->cameraAvailable());

    tabs.setSelection(Section::Files); // the selection moved while the camera was up
    first->captured(photo());
    EXPECT_FALSE(cover.presented()) << "the report closes the cover";
    EXPECT_FALSE(request.capture()) << "handed on only once the cover has gone";
    // Runs the queued hand-over, which also brings the selection back from Files to Photos.
    QCoreApplication::processEvents();
    ASSERT_TRUE(request.capture());
    EXPECT_EQ(request.capture()->image, photo());
    EXPECT_EQ(tabs.selection(), Section::Photos);
    request.captureHandled(request.capture()->id);

    cover.requestCamera();
    ASSERT_TRUE(cover.presented());
    ui::CameraPickerSession* second = cover.session();
    EXPECT_NE(second, first) << "a fresh session per showing";
    second->cancelled();
    second->captured(photo()); // a late photo after the cancellation is dropped
    QCoreApplication::processEvents();
    EXPECT_FALSE(cover.presented());
    EXPECT_FALSE(request.capture());
}

TEST_F(CameraCoverTest, WithoutACameraTheShownPickerReportsNothingOnceAndTheCoverCloses) {
    camera.status = CameraAuthorization::notDetermined;
    int closings = 0;
    // Takes the place of the fixture's handler, so it must call follow() itself. Only a change
    // from presented to not presented counts as a closing.
    request.onChanged = [&] {
        const bool wasPresented = cover.presented();
        cover.follow();
        closings += wasPresented && !cover.presented() ? 1 : 0;
    };
    cover.requestCamera();
    camera.available = false; // the camera went while the permission was asked
    scheduler.advance(1);
    ASSERT_TRUE(cover.presented()) << "access was granted";
    ui::CameraPickerSession* session = cover.session();
    ASSERT_NE(session, nullptr);
    EXPECT_FALSE(session->cameraAvailable());

    session->present();
    session->present();
    QCoreApplication::processEvents();
    // Two present() calls and then this cancellation could each end the showing; a single closing
    // and no capture may come of them.
    session->cancelled();
    EXPECT_FALSE(cover.presented());
    EXPECT_EQ(closings, 1);
    QCoreApplication::processEvents();
    EXPECT_FALSE(request.capture());
}

TEST_F(CameraCoverTest, TheAlertSaysWhyAndOnlyARefusalLeadsToTheSettings) {
    const struct {
        CameraAuthorization status;
        bool available;
        const char* message;
        bool settings;
    } cases[] = {
        {CameraAuthorization::authorized, false, "Camera capture is unavailable on this device.", false},
        {CameraAuthorization::denied, true, "Allow Tavrin to use the camera in Settings.", true},
        {CameraAuthorization::restricted, true, "Camera access is restricted on this device.", false},
    };
    for (const auto& c : cases) {
        camera.status = c.status;
        camera.available = c.available;
        cover.requestCamera();
        EXPECT_FALSE(cover.presented()) << c.message;
        ASSERT_TRUE(cover.alertShown()) << c.message;
        EXPECT_EQ(cover.alertMessage(), QString::fromUtf8(c.message));
        EXPECT_EQ(cover.alertOffersSettings(), c.settings) << c.message;
        cover.dismissIssue();
        EXPECT_FALSE(cover.alertShown()) << c.message;
        EXPECT_EQ(cover.alertMessage(), QString());
    }
    EXPECT_TRUE(opener.opened.empty()) << "\"OK\" opens nothing";

    // The loop left the status at restricted, which offers no settings. openSettings() has to open
    // the address once and also take the alert down, without a dismissIssue() call.
    camera.status = CameraAuthorization::denied;
    cover.requestCamera();
    cover.openSettings();
    EXPECT_EQ(opener.opened, std::vector{urls::settingsUrl()});
    EXPECT_FALSE(cover.alertShown()) << "the alert closes as with any button";
}

} // namespace
} // namespace tavrin::app
