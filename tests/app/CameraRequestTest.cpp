/*
 * Tests the steps of taking a photo: requestCamera() leads to a picker, an issue or a permission
 * prompt, pickerReported() closes the picker, and coverDismissed() hands the photo to the Photos
 * tab, where captureHandled() clears it. A request depends on the selected tab, the scene phase
 * and access to Photos, which the tests change midway through the fixture. The prompt's answer
 * comes only when the scheduler advances.
 */
#include "app/models/CameraRequest.h"
#include "app/models/Tabs.h"
#include "AppFakes.h"
#include "platform/camera/Camera.h"

#include <gtest/gtest.h>

namespace tavrin::app {
namespace {

using namespace fakes;
using camera::CameraAuthorization;
using Phase = ui::Environment::ScenePhase;

class CameraRequestTest : public ::testing::Test {
protected:
    // The context reads the fixture's fields at each call, so changing photosUsable or phase
    // reaches a request that already exists.
    std::unique_ptr<CameraRequest> makeRequest() {
        return std::make_unique<CameraRequest>(
            camera, tabs, CameraRequest::Context{[this] { return photosUsable; }, [this] { return phase; }});
    }

    ManualScheduler scheduler;
    FakeCamera camera{scheduler};
    Tabs tabs;
    bool photosUsable = true;
    Phase phase = Phase::Active;
    // Declared last because makeRequest() takes the camera and tabs; it also goes first on
    // destruction, before what it refers to.
    std::unique_ptr<CameraRequest> request = makeRequest();
};

TEST_F(CameraRequestTest, AStatusGivesThePickerOrItsIssue) {
    // A camera that is not available is reported before the status matters: notDetermined gives
    // Unavailable without a prompt, which the count of 0 after the loop confirms.
    const struct {
        CameraAuthorization status;
        bool available;
        bool presented;
        std::optional<CameraIssue> issue;
    } cases[] = {
        {CameraAuthorization::authorized, true, true, std::nullopt},
        {CameraAuthorization::authorized, false, false, CameraIssue::Unavailable},
        {CameraAuthorization::notDetermined, false, false, CameraIssue::Unavailable},
        {CameraAuthorization::restricted, true, false, CameraIssue::Restricted},
        {CameraAuthorization::denied, true, false, CameraIssue::PermissionDenied},
    };
    for (const auto& c : cases) {
        request = makeRequest();
        camera.status = c.status;
        camera.available = c.available;
        request->requestCamera();
        EXPECT_EQ(request->presented(), c.presented) << int(c.status) << c.available;
        EXPECT_EQ(request->issue(), c.issue) << int(c.status) << c.available;
    }
    EXPECT_EQ(camera.prompts, 0);
    EXPECT_EQ(cameraIssueMessage(CameraIssue::Unavailable), QStringLiteral("Camera capture is unavailable on this device."));
    EXPECT_EQ(cameraIssueMessage(CameraIssue::PermissionDenied), QStringLiteral("Allow Tavrin to use the camera in Settings."));
    EXPECT_EQ(cameraIssueMessage(CameraIssue::Restricted), QStringLiteral("Camera access is restricted on this device."));
    EXPECT_TRUE(cameraIssueOffersSettings(CameraIssue::PermissionDenied));
    EXPECT_FALSE(cameraIssueOffersSettings(CameraIssue::Restricted));
}

TEST_F(CameraRequestTest, NothingHappensAwayFromPhotosInTheBackgroundOrWithoutAccess) {
    camera.status = CameraAuthorization::authorized;
    const std::function<void()> setups[] = {
        [&] { tabs.selectTab(Section::Files); },
        [&] { phase = Phase::Background; },
        [&] { photosUsable = false; },
    };
    // Each round restores the three conditions and then breaks one, so nothing but that one can
    // stop the request.
    for (const auto& setup : setups) {
        tabs.selectTab(Section::Photos);
        phase = Phase::Active;
        photosUsable = true;
        setup();
        request->requestCamera();
        EXPECT_FALSE(request->presented());
        EXPECT_FALSE(request->issue());
    }
}

TEST_F(CameraRequestTest, ThePromptAsksOnceAndItsAnswerCountsOnlyWhereItStillApplies) {
    const struct {
        const char* what;
        bool grants;
        std::function<void()> meanwhile;
        bool presented;
        std::optional<CameraIssue> issue;
    } cases[] = {
        {"granted", true, [] {}, true, std::nullopt},
        {"refused", false, [] {}, false, CameraIssue::PermissionDenied},
        {"granted after leaving Photos", true, [&] { tabs.selectTab(Section::Files); }, false, std::nullopt},
        {"refused after Photos access went", false, [&] { photosUsable = false; }, false, std::nullopt},
    };
    for (const auto& c : cases) {
        request = makeRequest();
        tabs.selectTab(Section::Photos);
        photosUsable = true;
        camera.prompts = 0;
        camera.grants = c.grants;
        request->requestCamera();
        // This second call comes while the prompt is up and must not ask again, so the count stays
        // at 1.
        request->requestCamera();
        EXPECT_TRUE(request->requesting()) << c.what;
        EXPECT_EQ(camera.prompts, 1) << c.what;
        // Runs between question and answer. A grant or a refusal is dropped if Photos has been
        // left or withdrawn by then: no picker and no issue.
        c.meanwhile();
        scheduler.advance(1);
        EXPECT_FALSE(request->requesting()) << c.what;
        EXPECT_EQ(request->presented(), c.presented) << c.what;
        EXPECT_EQ(request->issue(), c.issue) << c.what;
    }
    // Going away while the prompt is up leaves the answer with nothing to touch.
    photosUsable = true;
    tabs.selectTab(Section::Photos);
    request = makeRequest();
    request->requestCamera();
    request.reset();
    // Delivers the answer after the request is gone. There is no value to compare; the test is
    // that the answer does not reach the destroyed object.
    scheduler.advance(1);
}

TEST_F(CameraRequestTest, ATakenPhotoGoesToThePhotosTabOnceTheCoverIsGone) {
    camera.status = CameraAuthorization::authorized;
    request->requestCamera();
    QImage photo(4, 4, QImage::Format_RGB32);
    photo.fill(Qt::green);
    request->pickerReported(photo);
    EXPECT_FALSE(request->presented());
    tabs.setSelection(Section::Files);
    request->coverDismissed();
    EXPECT_EQ(tabs.selection(), Section::Photos);
    ASSERT_TRUE(request->capture());
    EXPECT_EQ(request->capture()->image, photo);
    // An id that is not this capture's leaves it in place, so a late report for another photo
    // cannot clear this one.
    request->captureHandled(QUuid::createUuid());
    EXPECT_TRUE(request->capture());
    request->captureHandled(request->capture()->id);
    EXPECT_FALSE(request->capture());

    // Cancelled picker, or Photos withdrawn before the cover went: nothing is captured.
    request->requestCamera();
    request->pickerReported(std::nullopt);
    request->coverDismissed();
    EXPECT_FALSE(request->capture());
    request->requestCamera();
    request->pickerReported(photo);
    tabs.setSelection(Section::Files);
    // Access is looked at when the cover goes, not when the photo was reported, so the photo is
    // dropped and the selection stays on Files.
    photosUsable = false;
    request->coverDismissed();
    EXPECT_FALSE(request->capture());
    EXPECT_EQ(tabs.selection(), Section::Files);
}

} // namespace
} // namespace tavrin::app
