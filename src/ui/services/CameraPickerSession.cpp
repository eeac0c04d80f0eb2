/*
 * Turns what the camera view reports into one optional photo for the presenter, through an outcome
 * object that drops everything after the first delivery.
 */
#include "ui/services/CameraPickerSession.h"

#include "platform/runtime/MainThread.h"

#include <QPointer>

namespace tavrin::ui {

CameraPickerSession::CameraPickerSession(const camera::Camera& camera, Finish finish, QObject* parent)
    : QObject(parent), cameraAvailable_(camera.isCaptureAvailable()), outcome_(std::move(finish)) {}

void CameraPickerSession::present() {
    if (cameraAvailable_) {
        return;
    }
    // Posted so that the callback never runs inside present(); the QPointer makes the turn do
    // nothing if the session is gone by then.
    postToMain([session = QPointer(this)] {
        if (session) {
            session->outcome_.deliver(std::nullopt);
        }
    });
}

void CameraPickerSession::captured(const QImage& photo) {
    outcome_.deliver(photo.isNull() ? std::nullopt : std::optional(photo));
}

void CameraPickerSession::cancelled() {
    outcome_.deliver(std::nullopt);
}

} // namespace tavrin::ui
