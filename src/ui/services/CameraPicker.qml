import QtQuick
import QtMultimedia
import tavrin.services

// Full-screen camera for one photo. Empty where there is no camera: the session then reports no photo
// as soon as it is shown.
Rectangle {
    id: picker

    required property CameraPickerSession session

    color: "black"
    Component.onCompleted: session.present()

    // The picker covers the screen: a tap or a drag on it, outside its buttons, reaches nothing beneath.
    MouseArea {
        anchors.fill: parent
        preventStealing: true
    }

    Loader {
        anchors.fill: parent
        active: picker.session.cameraAvailable
        sourceComponent: Item {
            CaptureSession {
                camera: Camera { active: true }
                imageCapture: ImageCapture {
                    id: capture
                    onImageCaptured: (requestId, preview) => picker.session.captured(preview)
                }
                videoOutput: viewfinder
            }
            VideoOutput {
                id: viewfinder
                anchors.fill: parent
            }
            PickerButton {
                anchors { left: parent.left; bottom: parent.bottom; margins: 24 }
                text: qsTr("Cancel")
                onActivated: picker.session.cancelled()
            }
            PickerButton {
                anchors { horizontalCenter: parent.horizontalCenter; bottom: parent.bottom; margins: 24 }
                text: qsTr("Take Photo")
                enabled: capture.readyForCapture
                onActivated: capture.capture()
            }
        }
    }
}
