import QtQuick
import tavrin.ui

// The Photos tab. Its grid of the library comes with the gallery; for now the tab holds its place in
// the workspace, always dark.
Item {
    id: tab

    required property Environment environment
    property real contentTop: 0
    property real contentBottom: 0
    property bool active: false

    Rectangle {
        anchors.fill: parent
        color: "black"
    }
}
