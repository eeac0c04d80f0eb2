/*
 * Decides when the camera may be shown and carries a taken photo to the Photos tab. A request ends
 * at once in an issue or a presented cover, or starts a coroutine that waits for the permission
 * answer. A photo moves in two steps: the picker's report fills pendingImage_, and the cover's
 * dismissal turns it into capture_, which stays until it is acknowledged by id or reset.
 */
#include "CameraRequest.h"

#include "Tabs.h"
#include "platform/camera/Camera.h"

namespace tavrin::app {

using camera::CameraAuthorization;
using Phase = ui::Environment::ScenePhase;

QString cameraIssueMessage(CameraIssue issue) {
    switch (issue) {
    case CameraIssue::PermissionDenied:
        return QStringLiteral("Allow Tavrin to use the camera in Settings.");
    case CameraIssue::Restricted:
        return QStringLiteral("Camera access is restricted on this device.");
    case CameraIssue::Unavailable:
        break;
    }
    return QStringLiteral("Camera capture is unavailable on this device.");
}

bool cameraIssueOffersSettings(CameraIssue issue) { return issue == CameraIssue::PermissionDenied; }

CameraRequest::CameraRequest(camera::Camera& camera, Tabs& tabs, Context context)
    : camera_(camera), tabs_(tabs), context_(std::move(context)) {}

// A prompt still open resumes into a cancelled token and touches nothing.
CameraRequest::~CameraRequest() { alive_.cancel(); }

bool CameraRequest::mayShow() const {
    return tabs_.selection() == Section::Photos && context_.scenePhase() != Phase::Background;
}

void CameraRequest::requestCamera() {
    if (!context_.photosUsable() || requesting_ || presented_ || !mayShow()) {
        return;
    }
    const CameraAuthorization status = camera_.authorizationStatus();
    switch (status) {
    case CameraAuthorization::notDetermined:
    case CameraAuthorization::authorized:
        // Availability is tested before any prompt, so a device that cannot capture reports that
        // instead of asking for a permission it could not use.
        if (!camera_.isCaptureAvailable()) {
            issue_ = CameraIssue::Unavailable;
        } else if (status == CameraAuthorization::authorized) {
            presented_ = true;
        } else {
            // Set before the coroutine starts: it blocks a second prompt, and if the coroutine
            // finished at once, setting it afterwards would leave it true.
            requesting_ = true;
            detach(askForAccess(alive_.token()));
        }
        break;
    case CameraAuthorization::restricted:
        issue_ = CameraIssue::Restricted;
        break;
    case CameraAuthorization::denied:
        issue_ = CameraIssue::PermissionDenied;
        break;
    }
    changed();
}

// The token is a by-value parameter, so it lives in the coroutine frame and can still be read when
// the object is gone.
Task<> CameraRequest::askForAccess(CancellationToken token) {
    const bool granted = co_await camera_.requestAccess();
    if (token.isCancelled()) {
        co_return;
    }
    if (context_.photosUsable()) {
        if (granted) {
            // The tab and scene may have changed during the prompt. A grant that arrives on
            // another tab opens nothing and reports no issue.
            presented_ = mayShow();
        } else {
            issue_ = CameraIssue::PermissionDenied;
        }
    }
    requesting_ = false;
    changed();
}

void CameraRequest::pickerReported(std::optional<QImage> image) {
    pendingImage_ = std::move(image);
    presented_ = false;
    changed();
}

void CameraRequest::coverDismissed() {
    if (!context_.photosUsable() || !pendingImage_) {
        return;
    }
    // Moving out of the optional leaves it engaged, so it is reset too; otherwise a second
    // dismissal would publish a moved-from image.
    QImage image = std::move(*pendingImage_);
    pendingImage_.reset();
    tabs_.setSelection(Section::Photos);
    capture_ = CameraCapture{QUuid::createUuid(), std::move(image)};
    changed();
}

void CameraRequest::captureHandled(const QUuid& id) {
    // A late acknowledgement of an earlier capture has another id and leaves the newer one in
    // place.
    if (capture_ && capture_->id == id) {
        capture_.reset();
        changed();
    }
}

void CameraRequest::dismissIssue() {
    issue_.reset();
    changed();
}

// Leaves requesting_ alone, because an open prompt still resumes in askForAccess, which clears it.
void CameraRequest::reset() {
    presented_ = false;
    pendingImage_.reset();
    capture_.reset();
    issue_.reset();
    changed();
}

void CameraRequest::changed() {
    if (onChanged) {
        onChanged();
    }
}

} // namespace tavrin::app
