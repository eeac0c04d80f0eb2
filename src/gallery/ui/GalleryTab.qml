import QtQuick
import tavrin.surface
import tavrin.ui

// The Photos tab. Its grid of the library comes with the gallery; for now the tab holds its place in
// the workspace, always dark, with the camera button in its footer.
Item {
    id: tab

    required property Environment environment
    property real contentTop: 0
    property real contentBottom: 0
    property bool active: false
    // False while a camera photo is being saved.
    property bool cameraEnabled: true

    // "Take Photo".
    signal requestCamera()

    Rectangle {
        anchors.fill: parent
        color: "black"
    }

    // The camera row along the footer, centred, its bottom at the content's bottom inset.
    TavrinCameraButton {
        objectName: "cameraButton"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: tab.contentBottom
        environment: tab.environment
        enabled: tab.cameraEnabled
        onTriggered: tab.requestCamera()
    }
}
