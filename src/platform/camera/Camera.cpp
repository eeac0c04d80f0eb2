/*
 * Grants access without asking anyone and takes a non-empty list of video inputs to mean that
 * capture is possible.
 */
#include "platform/camera/Camera.h"

#include <QCameraDevice>
#include <QMediaDevices>

namespace tavrin::camera {

Task<bool> DesktopCamera::requestAccess() {
    co_return true;
}

bool DesktopCamera::isCaptureAvailable() const {
    return !QMediaDevices::videoInputs().isEmpty();
}

} // namespace tavrin::camera
