#pragma once

#include "platform/runtime/Async.h"

namespace tavrin::camera {

// The platform's camera authorization statuses for video, with its numbers.
enum class CameraAuthorization { notDetermined = 0, restricted = 1, denied = 2, authorized = 3 };

// The device's camera, as far as taking one photo needs it. Main thread only.
class Camera {
public:
    virtual ~Camera() = default;

    virtual CameraAuthorization authorizationStatus() const = 0;
    // The answer: true when access is granted.
    virtual Task<bool> requestAccess() = 0;
    // Whether a camera can take a photo now.
    virtual bool isCaptureAvailable() const = 0;
};

// The desktop's camera through Qt Multimedia. The desktop asks no permission, so access is authorized;
// capture is available while the system lists a video input (none on machines without a camera).
class DesktopCamera final : public Camera {
public:
    CameraAuthorization authorizationStatus() const override { return CameraAuthorization::authorized; }
    Task<bool> requestAccess() override;
    bool isCaptureAvailable() const override;
};

} // namespace tavrin::camera
