import QtQuick
import tavrin.ui

// The Clipboard tab. Its two clipboard cards come with the Clipboard screen; for now the tab holds its
// place in the workspace on the grouped background.
Item {
    id: tab

    required property Environment environment
    property real contentTop: 0
    property real contentBottom: 0
    // The top safe inset without the header.
    property real screenTopInset: 0
    property bool active: false

    Rectangle {
        anchors.fill: parent
        color: tab.environment.dark ? "black" : "#f2f2f7"
    }
}
