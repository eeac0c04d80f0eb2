#pragma once

#include "platform/runtime/Async.h"
#include "ui/Environment.h"

#include <QImage>
#include <QString>
#include <QUuid>
#include <functional>
#include <optional>

namespace tavrin::camera {
class Camera;
}

namespace tavrin::app {

class Tabs;

enum class CameraIssue { Unavailable, PermissionDenied, Restricted };

// The camera alert's message; only the refused permission offers "Open Settings".
QString cameraIssueMessage(CameraIssue issue);
bool cameraIssueOffersSettings(CameraIssue issue);

// A photo taken with the camera, handed to the Photos screen to save.
struct CameraCapture {
    QUuid id;
    QImage image;
};

// The Photos screen's request for the camera: when a camera may be shown, the permission prompt, the
// problem to report, and the hand-off of a taken photo. Main thread only.
class CameraRequest {
public:
    struct Context {
        // Photos is usable now (read afresh after the permission prompt).
        std::function<bool()> photosUsable;
        std::function<ui::Environment::ScenePhase()> scenePhase;
    };

    CameraRequest(camera::Camera& camera, Tabs& tabs, Context context);
    ~CameraRequest();

    void requestCamera();
    // The picker reported once, with the photo or none; the cover closes.
    void pickerReported(std::optional<QImage> image);
    // The cover is gone: a photo taken while Photos stays usable goes to the Photos tab.
    void coverDismissed();
    // The Photos screen took the capture with this id.
    void captureHandled(const QUuid& id);
    void dismissIssue();
    // Photos access was withdrawn.
    void reset();

    // The camera the picker shows.
    const camera::Camera& camera() const { return camera_; }
    bool requesting() const { return requesting_; }
    bool presented() const { return presented_; }
    const std::optional<CameraCapture>& capture() const { return capture_; }
    std::optional<CameraIssue> issue() const { return issue_; }

    std::function<void()> onChanged;

private:
    Task<> askForAccess(CancellationToken token);
    bool mayShow() const;
    void changed();

    camera::Camera& camera_;
    Tabs& tabs_;
    Context context_;
    bool requesting_ = false;
    bool presented_ = false;
    std::optional<QImage> pendingImage_;
    std::optional<CameraCapture> capture_;
    std::optional<CameraIssue> issue_;
    CancellationSource alive_;
};

} // namespace tavrin::app
