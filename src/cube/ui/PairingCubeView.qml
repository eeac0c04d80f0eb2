import QtQuick
import tavrin.ui

// The pairing cube screen over the workspace. Holding, dragging and throwing the cube come with the
// cube views; for now it shows the cube resting in the middle on a dark veil.
Item {
    id: view

    required property Environment environment

    Rectangle {
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.82)
        // The veil takes every press and keeps it, so nothing under the view hears it: a drag handler
        // beneath still sees the press but cannot take the drag over.
        MouseArea {
            anchors.fill: parent
            preventStealing: true
        }
    }
    SymbolIcon {
        objectName: "pairingCube"
        anchors.centerIn: parent
        width: 215
        height: 215
        name: "TavrinCubeMenuGlyph"
        color: "white"
    }
}
