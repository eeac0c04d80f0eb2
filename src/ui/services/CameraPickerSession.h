#pragma once

#include "platform/camera/Camera.h"
#include "ui/services/FinishOnce.h"

#include <QImage>
#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace tavrin::ui {

// One showing of the camera picker (`CameraPicker.qml`, photos only). The view reports here; the
// presenter hears the photo taken, or nothing, exactly once. Without a camera the view stays empty and
// `present()` reports nothing on the next turn, so the presenter closes it at once.
class CameraPickerSession : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the screen that presents the picker")
    Q_PROPERTY(bool cameraAvailable READ cameraAvailable CONSTANT)

public:
    using Finish = FinishOnce<std::optional<QImage>>::Finish;

    // `camera` is read once, here.
    CameraPickerSession(const camera::Camera& camera, Finish finish, QObject* parent = nullptr);

    void setFinish(Finish finish) { outcome_.setFinish(std::move(finish)); }
    bool cameraAvailable() const { return cameraAvailable_; }

    // The view is shown.
    Q_INVOKABLE void present();
    // A null image is no photo.
    Q_INVOKABLE void captured(const QImage& photo);
    Q_INVOKABLE void cancelled();

private:
    bool cameraAvailable_;
    FinishOnce<std::optional<QImage>> outcome_;
};

} // namespace tavrin::ui
